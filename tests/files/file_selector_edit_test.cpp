// E in the file selector: the description editor on the current entry, the
// result stored into it and its row repainted under the bar.
#include <gtest/gtest.h>

#include "support/program_harness.h"

namespace {

class EditKey : public ProgramHarness {
 protected:
  void SetUp() override {
    ProgramHarness::SetUp();
    MakeAreas(1);
    host.MakeDir("C:\\SF\\");
    host.WriteSystem("C:\\SF\\", {2, "Sysop", 0, 1});
    host.WriteListing("C:\\A1\\SFFILES.BBS", {"Banner"}, {first, second});
    keys.AddChar(13);
  }
  const std::string first = EntryLine("ONE.ZIP", 100, "01-01-96", "One");
  const std::string second = EntryLine("TWO.ZIP", 200, "02-02-96", "Two");
};

TEST_F(EditKey, NewDescriptionIsStoredAndItsRowRepainted) {
  const std::string edited =
      second.substr(0, 33) + "fresh" + "\x02" "line two" + "\x02" "Uploaded By: Sysop";
  keys.AddExtended(scan::kDown);
  keys.AddChar('e');
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(4), CentreExpect("- Enter Description Here - ", 80));
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 2 of 2    Tagged : 0"));
    EXPECT_EQ(ScreenText(5, 1, 7), "TWO.ZIP");
    EXPECT_EQ(ScreenText(25, 69, 79), " 1:05 09 pm");
  });
  // The clock goes on while the editor waits: half a second later the
  // colon is off.
  keys.AddClockStep(500);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(25, 69, 79), " 1 05 09 pm"); });
  keys.AddText("fresh\rline two\r");
  keys.AddCheck([&] {
    EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80));
    EXPECT_EQ(ScreenText(7, 2, 78), edited + std::string(77 - edited.size(), ' ')) << ScreenDump();
    EXPECT_EQ(AttrAt(2, 7), 0x1B);
    EXPECT_EQ(AttrAt(78, 7), 0x1B);
    EXPECT_EQ(ScreenText(6, 2, 78), first + std::string(77 - first.size(), ' '));
    EXPECT_EQ(AttrAt(2, 6), 0x03);
  });
  keys.AddChar(27);
  keys.AddChar('y');
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            "Banner\r\n" + first + "\r\n" + edited + "\r\n");
}

TEST_F(EditKey, AbandonedEditStillCountsAsAChange) {
  keys.AddExtended(scan::kDown);
  keys.AddChar(' ');  // tags the last entry; the bar stays on it
  keys.AddChar('E');
  keys.AddChar(27);
  keys.AddCheck([&] {
    EXPECT_EQ(ScreenText(7, 2, 78), second + std::string(77 - second.size(), ' '));
    EXPECT_EQ(AttrAt(2, 7), 0x1E) << "tagged: Yellow on the bar's Blue";
  });
  keys.AddChar(27);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(12, 16, 64), CentreExpect("Has Been Changed. Save? ", 49)); });
  keys.AddChar('n');
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
}

}  // namespace
