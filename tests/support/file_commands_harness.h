// Whole-program tests of the file commands: areas C:\A1\, C:\A2\, ... with
// listings and files, the keys to open one, and checks of the boxes the
// commands show while they wait.
//
//   MakeAreas(2);
//   WriteEntries(1, {"F1.ZIP", "F2.ZIP"});     // entries and their files
//   OpenArea(1);
//   keys.AddChar('d');
//   ExpectQuestion("Are you sure you want to delete", "F1.ZIP ?", 'y');
//   EXPECT_EQ(Run(), kScriptEnded);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/program_harness.h"

class FileCommandsHarness : public ProgramHarness {
 protected:
  void TearDown() override;

  // Maps the drive letter to a fresh folder on another file system than the
  // host's (a tmpfs under /dev/shm); false when the machine has none.
  bool MapOtherFileSystem(char letter);

  static std::string AreaDir(int area) { return "C:\\A" + std::to_string(area) + "\\"; }
  static std::string ListingOf(int area) { return AreaDir(area) + "SFFILES.BBS"; }
  // A distinct entry line for name, with a size field matching Content(name).
  static std::string LineFor(const std::string& name);
  // The bytes of the file made for name.
  static std::string Content(const std::string& name);

  // Writes area's listing ("Banner" header) with one entry per name, and
  // makes each file unless its name is in missing.
  void WriteEntries(int area, const std::vector<std::string>& names,
                    const std::vector<std::string>& missing = {});
  // Keys that open the area from the first main choice.
  void OpenArea(int area);
  // Keys that pick area (1-based) in a target choice opened on area 1.
  void ChooseArea(int area, int from = 1);

  // When the next box waits: its two lines (and, for a notice, the status
  // counter under it when counter is given); then the key that closes it.
  void ExpectNotice(const std::string& line1, const std::string& line2,
                    const std::string& counter = "");
  void ExpectQuestion(const std::string& line1, const std::string& line2, char answer);
  // Checks at this point of the script that list row 1.. show these names
  // (and then a blank row), the bar on bar_row.
  void ExpectPage(const std::vector<std::string>& names, int bar_row = 1);
  // The same for the first rows only, whatever follows them.
  void ExpectTop(const std::vector<std::string>& names, int bar_row = 1);
  void ExpectCounter(const std::string& counter);
  // ESC and Y: the listing is saved.
  void SaveAndLeave();

  // The entry lines of a listing file (the lines after "Banner").
  std::vector<std::string> EntriesOf(const std::string& listing) const;
  static std::string NameOnRow(int row);  // list row 1..14
  static int BarRow();

 private:
  std::string other_root_;
  std::string other_variable_;
  std::optional<std::string> other_old_value_;
};
