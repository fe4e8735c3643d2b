#include "platform/visible_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>

#include "platform/runtime_stop.h"
#include "support/host_builder.h"

namespace {

// What an attacker would put in a path: set the clipboard, clear the screen.
const std::string kHostile = "C:\\E\x1b]52;c;SGk=\x07\x1b[2J\\";

bool HoldsControlBytes(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Sets LC_ALL for the scope of a test; false when the system lacks it.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    setenv("LC_ALL", name, 1);
    ok_ = std::setlocale(LC_CTYPE, "") != nullptr;
  }
  ~ScopedLocale() {
    if (old_)
      setenv("LC_ALL", old_->c_str(), 1);
    else
      unsetenv("LC_ALL");
    std::setlocale(LC_CTYPE, "");
  }
  bool ok() const { return ok_; }

 private:
  std::optional<std::string> old_;
  bool ok_ = false;
};

}  // namespace

TEST(VisibleText, ControlBytesAreShownNotSent) {
  struct Case {
    std::string bytes;
    TextOrigin origin;
    bool utf8;
    std::string shown;
  } cases[] = {
      {"C:\\FILES\\", TextOrigin::kDos, true, "C:\\FILES\\"},
      {kHostile, TextOrigin::kDos, true, "C:\\E\u2190]52;c;SGk=\u2022\u2190[2J\\"},
      {kHostile, TextOrigin::kDos, false, "C:\\E?]52;c;SGk=??[2J\\"},
      {kHostile, TextOrigin::kHost, true, "C:\\E\u2190]52;c;SGk=\u2022\u2190[2J\\"},
      {kHostile, TextOrigin::kHost, false, "C:\\E?]52;c;SGk=??[2J\\"},
      {"\x7f\r\n", TextOrigin::kDos, true, "\u2302\u266A\u25D9"},
      // CP437 letters in a DOS text; UTF-8 letters in a host name.
      {"CAF\x82", TextOrigin::kDos, true, "CAF\u00E9"},
      {"CAF\x82", TextOrigin::kDos, false, "CAFe"},
      {"caf\u00E9", TextOrigin::kHost, true, "caf\u00E9"},
      {"caf\u00E9", TextOrigin::kHost, false, "caf??"},
      // C1 controls, a CSI among them, and broken UTF-8 are never passed on.
      {"a\xc2\x9b" "2Jb", TextOrigin::kHost, true, "a\u252C\u00A22Jb"},
      {"\x9b", TextOrigin::kHost, true, "\u00A2"},
      {"\xe2\x82", TextOrigin::kHost, true, "\u0393\u00E9"},
      {"\xc0\xaf", TextOrigin::kHost, true, "\u2514\u00BB"},
      {"\x9b", TextOrigin::kDos, false, "c"},
  };
  for (const Case& c : cases) {
    std::string shown = VisibleText(c.bytes, c.origin, c.utf8);
    EXPECT_EQ(shown, c.shown) << c.bytes;
    EXPECT_FALSE(HoldsControlBytes(shown)) << c.bytes;
  }
}

TEST(VisibleText, AShortBufferNeverCutsAGlyph) {
  char out[8];
  // Three glyphs of three bytes each: only two fit.
  EXPECT_EQ(WriteVisibleText("\x1b\x1b\x1b", TextOrigin::kDos, true, out, sizeof out), 6u);
  EXPECT_EQ(std::string(out, 6), "\u2190\u2190");
}

TEST(VisibleText, TheRunTimeStopsLineShowsAHostilePath) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    ScopedLocale scoped(locale);
    if (!scoped.ok()) continue;
    bool utf8 = std::string(locale) != "C";
    static std::string dos_path, host_path;
    dos_path = kHostile + "SFFILES.BBS";
    host_path = "/srv/bbs/E\x1b]52;c;SGk=\x07\x1b[2J/SFFILES.BBS";
    auto end = CatchProgramEnd([] { RunTimeStop(DosCode(5), "cannot open", dos_path, host_path); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 5);
    std::string glyphs = utf8 ? "E\u2190]52;c;SGk=\u2022\u2190[2J" : "E?]52;c;SGk=??[2J";
    EXPECT_EQ(end->report, "Runtime error 5: cannot open C:\\" + glyphs + "\\SFFILES.BBS (/srv/bbs/" +
                               glyphs + "/SFFILES.BBS)")
        << locale;
    EXPECT_FALSE(HoldsControlBytes(end->report));
  }
}

TEST(VisibleText, ALongPathIsCutButTheLineStaysWhole) {
  static std::string dos_path;
  dos_path = std::string(2000, '\x1b');
  auto end = CatchProgramEnd([] { RunTimeStop(DosCode(5), "cannot open", dos_path, "/x"); });
  ASSERT_TRUE(end);
  EXPECT_LE(end->report.size(), 1022u);
  EXPECT_EQ(end->report.substr(0, 29), "Runtime error 5: cannot open ");
  EXPECT_FALSE(HoldsControlBytes(end->report));
}
