// Colours as the terminal's terminfo has them, read back from the cells a
// terminal shows: the Linux console (8 colours, the bright half by bold),
// modelled by its terminfo and a libvterm screen that takes SGR as the
// console's driver does, and a VT100 (no colours at all).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>

#include "support/emulated_screen.h"
#include "support/host_builder.h"
#include "support/pty_terminal.h"

namespace {

// The bytes as the Linux console's driver takes their SGR: 90-97 set the
// colour and bold as well, 100-107 the background; bold is cleared by 0
// and 22 only, and shows as the bright half of the colours.
std::string AsTheLinuxConsoleTakesIt(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\x1b[") != 0) {
      out += bytes[i];
      continue;
    }
    std::size_t end = i + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end >= bytes.size() || bytes[end] != 'm') {
      out += bytes[i];
      continue;
    }
    std::string params, number;
    auto flush = [&] {
      const int n = number.empty() ? 0 : std::stoi(number);
      std::string taken = number.empty() ? "0" : number;
      if (n >= 90 && n <= 97) taken = "1;" + std::to_string(n - 60);
      if (n >= 100 && n <= 107) taken = std::to_string(n - 60);
      params += (params.empty() ? "" : ";") + taken;
      number.clear();
    };
    for (std::size_t k = i + 2; k < end; ++k) {
      if (bytes[k] == ';')
        flush();
      else
        number += bytes[k];
    }
    flush();
    out += "\x1b[" + params + "m";
    i = end;
  }
  return out;
}

// A cell's foreground as the console shows it.
int ConsoleForeground(const EmulatedCell& cell) {
  if (cell.fg < 0) return cell.bold ? 15 : 7;
  return cell.fg | (cell.bold ? 8 : 0);
}

class ColourScheme : public ::testing::Test {
 protected:
  void SetUp() override {
    drive = host.MapDrive('C');
    host.MakeDir("C:\\UP\\");
    host.MakeDir("C:\\UTIL\\");
    host.WriteAreas({{"Uploads", "C:\\UP\\"}, {"Utilities", "C:\\UTIL\\"}});
    host.WriteNode("", "");
    host.WriteListing("C:\\UTIL\\SFFILES.BBS", {"Banner line"},
                      {EntryLine("ZIP.ZIP", 2000, "01-01-96", "last by name"),
                       EntryLine("ARJ.EXE", 1000, "02-02-96", "first by name")});
  }
  bool Start(PtyTerminal& term, const std::string& type) {
    return term.Start(ORVANTO_BINARY, {}, host.root(), {"ORVANTO_DRIVE_C=" + drive, "TERM=" + type});
  }
  // To the area list, then into area 2 with its first entry tagged and
  // the help over it.
  void Walk(PtyTerminal& term) {
    ASSERT_TRUE(term.WaitFor([&] {
      return term.RowText(23).find("Area 1 of 2") != std::string::npos;
    })) << term.Dump();
    term.Send("\x1b[B\r");
    ASSERT_TRUE(term.WaitForText("ZIP.ZIP", 2, 6)) << term.Dump();
    term.Send(" \x1bh");  // SPACE tags and moves the bar; ALT-H
    ASSERT_TRUE(term.WaitForTextAnywhere("Page 1 of 2")) << term.Dump();
  }

  HostBuilder host;
  std::string drive;
};

TEST_F(ColourScheme, OnTheLinuxConsoleEveryCellShowsTheColoursOfASixteenColourTerminal) {
  PtyTerminal reference;
  ASSERT_TRUE(Start(reference, "xterm-256color"));
  Walk(reference);
  PtyTerminal console;
  ASSERT_TRUE(Start(console, "linux"));
  Walk(console);
  EmulatedScreen model(80, 25);
  model.Feed(AsTheLinuxConsoleTakesIt(console.output()));
  std::string wrong;
  int count = 0;
  for (int row = 1; row <= 24; ++row) {
    if (row == 3) continue;  // the lamps follow the keyboard
    for (int column = 1; column <= 80; ++column) {
      const EmulatedCell want = reference.CellAt(column, row), got = model.CellAt(column, row);
      const bool blank = want.code_point == U' ';
      if (got.bg != want.bg || (!blank && ConsoleForeground(got) != want.fg)) {
        if (count++ < 5)
          wrong += "(" + std::to_string(column) + "," + std::to_string(row) + ") want " +
                   std::to_string(want.fg) + " on " + std::to_string(want.bg) + ", shows " +
                   std::to_string(ConsoleForeground(got)) + " on " + std::to_string(got.bg) + "\n";
      }
    }
  }
  EXPECT_EQ(wrong, "") << count << " cells\n" << model.Dump();
  // Never a colour the terminfo does not have: the bright half goes out as
  // bold and a colour of the eight.
  EXPECT_EQ(AsTheLinuxConsoleTakesIt(console.output()), console.output());
  reference.Signal(SIGTERM);
  console.Signal(SIGTERM);
}

TEST_F(ColourScheme, WithoutColoursBarsTagsAndBoxesAreReverseVideoAndBold) {
  PtyTerminal term;
  ASSERT_TRUE(Start(term, "vt100"));
  ASSERT_TRUE(term.WaitFor([&] {
    return term.RowText(23).find("Area 1 of 2") != std::string::npos;
  })) << term.Dump();
  // The title rows and the bar in reverse video, the plain rows not.
  EXPECT_TRUE(term.CellAt(40, 1).reverse);
  EXPECT_TRUE(term.CellAt(5, 6).reverse);
  EXPECT_FALSE(term.CellAt(5, 7).reverse);
  EXPECT_FALSE(term.CellAt(5, 7).bold);
  EXPECT_FALSE(term.CellAt(5, 6).bold);
  term.Send("\x1b[B\r");
  ASSERT_TRUE(term.WaitForText("ZIP.ZIP", 2, 6)) << term.Dump();
  term.Send(" ");  // tags ZIP.ZIP, the bar moves on to ARJ.EXE
  ASSERT_TRUE(term.WaitFor([&] { return term.CellAt(3, 6).bold; })) << term.Dump();
  EXPECT_FALSE(term.CellAt(3, 6).reverse) << "a tagged row is bold";
  EXPECT_TRUE(term.CellAt(3, 7).reverse) << "the bar";
  EXPECT_FALSE(term.CellAt(3, 7).bold);
  term.Send("\x1b[A");  // the bar on the tagged row: both
  ASSERT_TRUE(term.WaitFor([&] { return term.CellAt(3, 6).reverse; })) << term.Dump();
  EXPECT_TRUE(term.CellAt(3, 6).bold);
  // The help stands out from the list behind it.
  term.Send("\x1bh");
  ASSERT_TRUE(term.WaitForTextAnywhere("Page 1 of 2")) << term.Dump();
  EXPECT_TRUE(term.CellAt(20, 6).reverse) << term.Dump();
  // No colour is ever sent.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(term.CellAt(column, row).fg, -1) << column << "," << row;
      ASSERT_EQ(term.CellAt(column, row).bg, -1) << column << "," << row;
    }
  term.Signal(SIGTERM);
  ASSERT_TRUE(term.WaitForExit());
}

}  // namespace
