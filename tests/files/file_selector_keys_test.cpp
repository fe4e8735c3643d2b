// The refusals of the file selector's key table: which keys beep, which are
// ignored silently on a placeholder listing, and which give a notice in a
// CD-ROM area instead of acting.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "support/lock_holder.h"
#include "support/program_harness.h"

namespace {

// Exactly one of ch and scan is in use: Press looks at ch first and falls back to scan only when
// ch is 0, so a character key leaves scan at 0.
struct Key {
  uint8_t ch, scan;  // a character, or 0 and a scan code
  const char* name;
};

// CTRL-U goes in as character 21 because U is the 21st letter; it has no scan code of its own
// here.
constexpr Key kSpace{' ', 0, "SPACE"}, kAltT{0, scan::kAltT, "ALT-T"}, kAltU{0, scan::kAltU, "ALT-U"},
    kF1{0, scan::kF1, "F1"}, kF2{0, scan::kF2, "F2"}, kF3{0, scan::kF3, "F3"},
    kF4{0, scan::kF4, "F4"}, kF8{0, scan::kF8, "F8"}, kF10{0, scan::kF10, "F10"},
    kE{'e', 0, "E"}, kD{'d', 0, "D"}, kU{'u', 0, "U"}, kCtrlU{21, 0, "CTRL-U"},
    kM{'m', 0, "M"}, kAltM{0, scan::kAltM, "ALT-M"};

class FileKeys : public ProgramHarness {
 protected:
  // Only queues the key. Nothing reaches the program until Run(), so a check added after Press
  // sees the screen as that key left it.
  void Press(const Key& k) {
    if (k.ch != 0)
      keys.AddChar(k.ch);
    else
      keys.AddExtended(k.scan);
  }
  // An ordinary area whose listing holds only a header: the placeholder.
  void OpenPlaceholder() {
    MakeAreas(1);
    host.WriteListing("C:\\A1\\SFFILES.BBS", {"Banner"}, {});
    keys.AddChar(13);
  }
  // A CD-ROM area (its listing is C:\CD\SFFILES.1) with two entries.
  void OpenCdRomArea() {
    // A CD-ROM area's listing does not lie in the area's own directory: it is read from the second
    // directory of the node record, with the area's number as its extension, so area 1 gives
    // SFFILES.1.
    host.MapDrive('C');
    host.MakeDir("C:\\CD\\");
    host.WriteAreas({{"Disc", "D:\\DISC\\", true}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.WriteListing("C:\\CD\\SFFILES.1", {},
                      {EntryLine("ONE.ZIP", 10, "01-01-96", "One"),
                       EntryLine("TWO.ZIP", 20, "01-01-96", "Two")});
    keys.AddChar(13);
  }
};

TEST_F(FileKeys, PlaceholderBeepsOrIgnoresEachEntryCommand) {
  struct Case {
    Key key;
    // What this key alone adds. keys.beeps() counts from the start of the script, so the loop
    // turns these into a running total: 1 after SPACE, 2 after ALT-T, 10 after ALT-M, and still 10
    // after the four silent keys.
    int beeps;
  } const cases[] = {
      {kSpace, 1}, {kAltT, 1}, {kAltU, 1}, {kF2, 1}, {kF3, 1}, {kF4, 1}, {kE, 1},
      {kF1, 1},    {kM, 1},    {kAltM, 1}, {kD, 0},  {kU, 0},  {kCtrlU, 0}, {kF10, 0},
  };
  OpenPlaceholder();
  int expected = 0;
  for (const Case& c : cases) {
    Press(c.key);
    expected += c.beeps;
    // The total and the name are captured by value because the check runs inside Run(), after the
    // loop has ended; a reference to expected would give each check the final 10.
    keys.AddCheck([this, expected, name = c.key.name] {
      EXPECT_EQ(keys.beeps(), expected) << name;
      EXPECT_EQ(ScreenText(6, 2, 17), "[No Files Found]") << name;
      EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 0 of 0    Tagged : 0")) << name;
    });
  }
  keys.AddChar(27);  // nothing was accepted, so nothing asks to be saved
  keys.AddCheck(
      [] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), "Banner\r\n");
}

TEST_F(FileKeys, CdRomAreaGivesNoticesInsteadOfActing) {
  struct Case {
    Key key;
    const char *line1, *line2;
  } const cases[] = {
      {kF8, "CDROM Areas Can Not ", "Contain New Files"},
      {kF1, "You Can Not Re-Size CDROM Files", ""},
      {kM, "You Can Not Move CDROM Files", ""},
      {kAltM, "You Can Not Move CDROM Files", ""},
  };
  OpenCdRomArea();
  for (const Case& c : cases) {
    Press(c.key);
    keys.AddCheck([c] {
      EXPECT_EQ(ScreenText(9, 36, 42), " ERROR ") << c.key.name;
      EXPECT_EQ(ScreenText(12, 21, 57), CentreExpect(c.line1, 37)) << c.key.name;
      EXPECT_EQ(ScreenText(13, 21, 57), CentreExpect(c.line2, 37)) << c.key.name;
    });
    keys.AddChar(' ');  // closes the notice
    // The list must come back with the bar still on entry 1 and both entries present, which also
    // sets the stage for the next key.
    keys.AddCheck([c] {
      EXPECT_EQ(ScreenText(6, 2, 8), "ONE.ZIP") << c.key.name;
      EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 2    Tagged : 0")) << c.key.name;
    });
  }
  keys.AddChar(27);  // none of them changed the listing
  keys.AddCheck(
      [] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
}

// Both refusals apply here, a CD-ROM area and a listing with only a header. The same three keys
// beep on an ordinary placeholder; here the notice must win and the beep count stay 0.
TEST_F(FileKeys, CdRomNoticeComesBeforeTheEmptyListingBeep) {
  host.MapDrive('C');
  host.MakeDir("C:\\CD\\");
  host.WriteAreas({{"Disc", "D:\\DISC\\", true}});
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  host.WriteListing("C:\\CD\\SFFILES.1", {"Header"}, {});
  keys.AddChar(13);
  for (const Key& k : {kF1, kM, kAltM}) {
    Press(k);
    keys.AddCheck([name = k.name] { EXPECT_EQ(ScreenText(9, 36, 42), " ERROR ") << name; });
    keys.AddChar(' ');
  }
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
}

TEST_F(FileKeys, ASaveWhileAnotherOrvantoRewritesThereKeepsTheOperatorInTheList) {
  MakeAreas(1);
  // B stands before A so that the sort really alters the order, which is what the save would have
  // to write.
  const std::string unsorted = "Banner\r\n" + EntryLine("B.ZIP", 1, "01-01-96", "B") + "\r\n" +
                               EntryLine("A.ZIP", 1, "01-01-96", "A") + "\r\n";
  host.WriteFile("C:\\A1\\SFFILES.BBS", unsorted);
  setenv("ORVANTO_LOCK_WAIT_MS", "40", 1);
  // Holds the lock until the end of the test, so it is still taken when Run() reaches the save. If
  // it were not held, the save would go through and the test would prove nothing.
  LockHolder other(host.HostPath("C:\\A1\\"));
  ASSERT_TRUE(other.holding());
  keys.AddChar(13);
  keys.AddExtended(scan::kF2);  // sorted: the listing has changed
  keys.AddChar(27);
  keys.AddChar('y');
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(12, 21, 57), CentreExpect("Area 1", 37));
    EXPECT_EQ(ScreenText(13, 21, 57), CentreExpect("Is Busy - Not Saved, Try Again", 37));
  });
  keys.AddChar(' ');
  // The sorted order survives in memory, so the operator can try again, while the file checked
  // below still has B first.
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80));
    EXPECT_EQ(ScreenText(6, 2, 6), "A.ZIP");
  });
  EXPECT_EQ(Run(), kScriptEnded);
  // The environment belongs to the whole process, so the setting would otherwise carry over to
  // later tests.
  unsetenv("ORVANTO_LOCK_WAIT_MS");
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), unsorted);
}

}  // namespace
