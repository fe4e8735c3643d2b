/*
 * Prepares areas on disk and queues keys and checks for a program run. The Expect functions test
 * nothing when called: their lambdas run when the script reaches them, and so capture their
 * arguments by value. A check of a box is queued ahead of the key that closes it, while the box is
 * still on the screen.
 */
#include "support/file_commands_harness.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/terminal/pc_keys.h"

// other_root_ is set only when a mapping succeeded. The variable gets its old value back or is
// unset, as later tests in this process would otherwise inherit the mapping.
void FileCommandsHarness::TearDown() {
  if (!other_root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(other_root_, ignored);
    if (other_old_value_)
      setenv(other_variable_.c_str(), other_old_value_->c_str(), 1);
    else
      unsetenv(other_variable_.c_str());
  }
  ProgramHarness::TearDown();
}

// Meant for one call per test, since a second would overwrite the folder and old value that
// TearDown needs.
bool FileCommandsHarness::MapOtherFileSystem(char letter) {
  char pattern[] = "/dev/shm/orvanto-drive-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  struct stat here, there;
  // Differing device numbers prove a separate file system. Otherwise the folder goes and no state
  // has changed.
  if (stat(host.root().c_str(), &here) != 0 || stat(pattern, &there) != 0 ||
      here.st_dev == there.st_dev) {
    rmdir(pattern);
    return false;
  }
  other_root_ = pattern;
  other_variable_ = std::string("ORVANTO_DRIVE_") + letter;
  if (const char* old = std::getenv(other_variable_.c_str())) other_old_value_ = old;
  setenv(other_variable_.c_str(), other_root_.c_str(), 1);
  return true;
}

std::string FileCommandsHarness::LineFor(const std::string& name) {
  return EntryLine(name, Content(name).size(), "01-02-96", "About " + name);
}

std::string FileCommandsHarness::Content(const std::string& name) {
  std::string bytes;
  // The name in each line makes files distinguishable by content. F1.ZIP gives 390 bytes: 40 times
  // 8 fixed characters plus 70 digits.
  for (int i = 0; i < 40; ++i) bytes += name + ":" + std::to_string(i) + "\n";
  return bytes;
}

void FileCommandsHarness::WriteEntries(int area, const std::vector<std::string>& names,
                                       const std::vector<std::string>& missing) {
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    lines.push_back(LineFor(name));
    // A missing name keeps its entry line and loses only its file.
    bool skip = false;
    for (const std::string& m : missing) skip = skip || m == name;
    if (!skip) host.WriteFile(AreaDir(area) + name, Content(name));
  }
  host.WriteListing(ListingOf(area), {"Banner"}, lines);
}

void FileCommandsHarness::OpenArea(int area) {
  for (int i = 1; i < area; ++i) keys.AddExtended(scan::kDown);
  keys.AddChar(13);
}

void FileCommandsHarness::ChooseArea(int area, int from) {
  // Moves down only, so area must not lie below from; when they are equal, Enter alone is sent.
  for (int i = from; i < area; ++i) keys.AddExtended(scan::kDown);
  keys.AddChar(13);
}

void FileCommandsHarness::ExpectNotice(const std::string& line1, const std::string& line2,
                                       const std::string& counter) {
  keys.AddCheck([line1, line2, counter] {
    EXPECT_EQ(ScreenText(9, 36, 42), " ERROR ") << ScreenDump();
    // Columns 21 to 57 are 37 wide, the width the expected text is centred in.
    EXPECT_EQ(ScreenText(12, 21, 57), CentreExpect(line1, 37)) << ScreenDump();
    EXPECT_EQ(ScreenText(13, 21, 57), CentreExpect(line2, 37)) << ScreenDump();
    if (!counter.empty()) EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect(counter));
  });
  keys.AddChar(' ');
}

void FileCommandsHarness::ExpectQuestion(const std::string& line1, const std::string& line2,
                                         char answer) {
  keys.AddCheck([line1, line2] {
    EXPECT_EQ(ScreenText(11, 16, 64), CentreExpect(line1, 49)) << ScreenDump();
    EXPECT_EQ(ScreenText(12, 16, 64), CentreExpect(line2, 49)) << ScreenDump();
    EXPECT_EQ(AttrAt(20, 11), 0x70);  // Black on LightGray
  });
  keys.AddChar(static_cast<uint8_t>(answer));
}

std::string FileCommandsHarness::NameOnRow(int row) {
  std::string text = ScreenText(5 + row, 2, 13);
  // List row 1 is screen row 6, and columns 2 to 13 hold a 12-character name. On a blank row the
  // search finds nothing, and npos + 1 wraps to 0, giving an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

int FileCommandsHarness::BarRow() {
  // The bar is recognised by its Blue background, the high half of the attribute. The answer is 0
  // when no row has it.
  for (int row = 1; row <= 14; ++row)
    if ((AttrAt(2, 5 + row) & 0xF0) == 0x10) return row;
  return 0;
}

void FileCommandsHarness::ExpectPage(const std::vector<std::string>& names, int bar_row) {
  ExpectTop(names, bar_row);
  // A page has 14 rows, so a full one leaves no blank row to check.
  if (names.size() < 14)
    keys.AddCheck([names] { EXPECT_EQ(NameOnRow(static_cast<int>(names.size()) + 1), ""); });
}

void FileCommandsHarness::ExpectTop(const std::vector<std::string>& names, int bar_row) {
  keys.AddCheck([names, bar_row] {
    for (std::size_t i = 0; i < names.size() && i < 14; ++i)
      EXPECT_EQ(NameOnRow(static_cast<int>(i) + 1), names[i]) << "row " << i + 1 << "\n"
                                                            << ScreenDump();
    EXPECT_EQ(BarRow(), bar_row);
    EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80));
  });
}

void FileCommandsHarness::ExpectCounter(const std::string& counter) {
  keys.AddCheck([counter] { EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect(counter)); });
}

void FileCommandsHarness::SaveAndLeave() {
  keys.AddChar(27);
  keys.AddChar('y');
}

std::vector<std::string> FileCommandsHarness::EntriesOf(const std::string& listing) const {
  std::string bytes = host.ReadFile(listing);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // A last line without CR LF is still taken; start then passes the end and the loop stops.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (line != "Banner") lines.push_back(line);
    start = end + 2;
  }
  return lines;
}
