#include "platform/terminal/mouse_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/pc_keys.h"

namespace {

// The keys as "{ch,scan}" and a click as "click(column,row)".
std::string Drain(KeyDecoder& d) {
  std::string s;
  DecodedKey k;
  while (d.Next(&k)) {
    if (k.key == PcKey{0, scan::kClick})
      s += "click(" + std::to_string(k.column) + "," + std::to_string(k.row) + ")";
    else if (k.key.ch != 0)
      s += static_cast<char>(k.key.ch);
    else
      s += "{0," + std::to_string(k.key.scan) + "}";
  }
  return s;
}

const std::string kUp = "{0," + std::to_string(scan::kUp) + "}";
const std::string kDown = "{0," + std::to_string(scan::kDown) + "}";

struct Case {
  const char* report;
  std::string between;  // what comes out between the typed 'a' and 'b'
};

TEST(MouseReport, EachSgrReportIsOneEventBetweenTypedKeys) {
  const std::vector<Case> cases = {
      {"\x1b[<0;10;5M", "click(10,5)"},   // left press
      {"\x1b[<0;80;25M", "click(80,25)"},  // the screen's last cell
      {"\x1b[<0;10;5m", ""},              // release
      {"\x1b[<64;10;5M", kUp},            // wheel up
      {"\x1b[<65;10;5M", kDown},          // wheel down
      {"\x1b[<68;10;5M", kUp},            // wheel with Shift still turns
      {"\x1b[<66;10;5M", ""},             // wheel tilted sideways
      {"\x1b[<32;10;5M", ""},             // drag with the left button
      {"\x1b[<35;10;5M", ""},             // motion with no button
      {"\x1b[<1;10;5M", ""},              // middle button
      {"\x1b[<2;10;5M", ""},              // right button
      {"\x1b[<4;10;5M", ""},              // Shift with a click: the terminal's selection
      {"\x1b[<16;10;5M", ""},             // Ctrl with a click
      {"\x1b[<128;10;5M", ""},            // button 8
      {"\x1b[<0;81;5M", ""},              // past the screen's right edge
      {"\x1b[<0;10;26M", ""},             // below the screen
      {"\x1b[<64;200;5M", ""},            // the wheel past the screen
      {"\x1b[M !!", ""},                  // the legacy X10 form
      {"\x1b[<0;10x", "x"},               // broken: the offending byte is typed
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.Feed(std::string("a") + c.report + "b");
    d.Expire();
    EXPECT_EQ(Drain(d), "a" + c.between + "b") << "report " << std::string(c.report).substr(1);
  }
}

TEST(MouseReport, AReportSplitAcrossReadsNeverTypesCharacters) {
  const std::string report = "\x1b[<0;12;7M";
  // Byte by byte, in time.
  KeyDecoder d;
  d.Feed("a");
  for (char c : report) d.Feed(std::string(1, c));
  d.Feed("b");
  EXPECT_EQ(Drain(d), "aclick(12,7)b");
  // Cut anywhere once "ESC [ <" has shown it is a report, the rest coming
  // only after the wait ran out: the report is dropped, and what came late
  // is still its own, so typing goes on after it. (An ESC with nothing
  // after it for the escape delay is the ESC key, report or not.)
  for (std::size_t cut = 3; cut < report.size(); ++cut) {
    KeyDecoder late;
    late.Feed("a" + report.substr(0, cut));
    EXPECT_EQ(late.EscapeWaitMs(), kMouseReportWaitMs);
    late.Expire();
    late.Feed(report.substr(cut) + "b");
    late.Expire();
    EXPECT_EQ(Drain(late), "ab") << "cut after " << cut;
  }
}

TEST(MouseReport, ReportsAmongTypedTextInOneRead) {
  KeyDecoder d;
  d.Feed("ab\x1b[<0;3;4M\x1b[<0;3;4mcd\x1b[<65;1;1Me");
  d.Expire();
  EXPECT_EQ(Drain(d), "abclick(3,4)cd" + kDown + "e");
}

}  // namespace
