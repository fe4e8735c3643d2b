#include "listing/entry_description.h"

#include <gtest/gtest.h>

#include "listing/entry_line.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"

namespace {

const std::string kSep(1, kDescriptionSeparator);

}  // namespace

TEST(ArchiveEntry, DescriptionFromLinesKeepsTheLineCountAndTheLineLength) {
  const std::vector<std::string> six = {"One", "Two", "Three", "Four", "Five", "Six"};
  std::string long_line(300, 'L');
  struct Case {
    std::vector<std::string> lines;
    int line_count;
    std::string description;
  } cases[] = {
      {six, 4, "One" + kSep + "Two" + kSep + "Three" + kSep + "Four"},
      {six, 1, "One"},
      {six, 0, "One"},          // brought up to one line
      {six, -3, "One"},
      {six, 9, "One" + kSep + "Two" + kSep + "Three" + kSep + "Four" + kSep + "Five"},
      {{"Only"}, 4, "Only"},
      {{"A", "", "B"}, 4, "A" + kSep + kSep + "B"},
      {{"A", "", "", "B"}, 3, "A"},  // blank lines the cut leaves at the end go
      {{"", "B"}, 1, ""},
      {{}, 4, ""},
      {{"\xc9\xcd\xbb", "\xb0 x"}, 2, "\xc9\xcd\xbb" + kSep + "\xb0 x"},
      {{long_line}, 4, std::string(222, 'L')},
      {{std::string(221, 'a'), "b"}, 2, std::string(221, 'a')},  // no dangling separator
      {{std::string(219, 'a'), "bc d"}, 2, std::string(219, 'a') + kSep + "bc"},
      {{std::string(220, 'a'), "b"}, 2, std::string(220, 'a') + kSep + "b"},
  };
  for (const Case& c : cases) {
    Text description = DescriptionFromLines(c.lines, c.line_count);
    EXPECT_EQ(description.str(), c.description) << c.line_count << " " << c.lines.size();
  }
}

TEST(ArchiveEntry, NewEntryLineFromTheArchiveByteForByte) {
  HostBuilder host;
  std::string root = host.root();
  std::string diz = "\xdb\xdb ACME Tools 2.0 \xdb\xdb\r\n"
                    "Line two\tof it   \r\n"
                    "Three\n"
                    "Four\r\n"
                    "Five\r\n"
                    "Six is one too many\r\n"
                    "\r\n\x1a";
  ASSERT_TRUE(WriteArchive(root + "/ACME.ZIP", "zip", {{"FILE_ID.DIZ", diz}, {"ACME.EXE", "MZ"}}));
  std::string prefix = EntryLine("ACME.ZIP", 512, "05-17-96", "");
  ASSERT_EQ(prefix.size(), 33u);
  std::string line = prefix + NewEntryDescription(root + "/ACME.ZIP", 4).str();
  EXPECT_EQ(line, "ACME.ZIP        0,512  05-17-96  \xdb\xdb ACME Tools 2.0 \xdb\xdb" + kSep +
                      "Line two of it" + kSep + "Three" + kSep + "Four");
  EXPECT_TRUE(IsEntryLine(Text(line)));

  // A 300-character description fills the entry line to column 255.
  ASSERT_TRUE(WriteArchive(root + "/LONG.ZIP", "7zip", {{"desc.sdi", std::string(300, 'D') + "\n"}}));
  line = prefix + NewEntryDescription(root + "/LONG.ZIP", 4).str();
  EXPECT_EQ(line, prefix + std::string(222, 'D'));
  EXPECT_EQ(line.size(), 255u);
}

TEST(ArchiveEntry, NoDescriptionInTheFileKeepsThePlaceholder) {
  HostBuilder host;
  std::string root = host.root();
  host.WriteFile("PLAIN.TXT", "FILE_ID.DIZ\r\n");
  ASSERT_TRUE(WriteArchive(root + "/NODIZ.ZIP", "zip", {{"README.TXT", "x"}}));
  ASSERT_TRUE(WriteArchive(root + "/BLANK.ZIP", "zip", {{"FILE_ID.DIZ", "\r\n  \r\n"}}));
  ASSERT_TRUE(WriteArchive(root + "/LATE.ZIP", "zip", {{"FILE_ID.DIZ", "\r\nSecond line\r\n"}}));
  for (const char* name : {"PLAIN.TXT", "NODIZ.ZIP", "BLANK.ZIP", "MISSING.ZIP"})
    EXPECT_EQ(NewEntryDescription(root + "/" + name, 4), "[No Description Provided]") << name;
  // A description whose text starts on a later line than the count allows.
  EXPECT_EQ(NewEntryDescription(root + "/LATE.ZIP", 1), "[No Description Provided]");
  EXPECT_EQ(NewEntryDescription(root + "/LATE.ZIP", 2).str(), kSep + "Second line");
}
