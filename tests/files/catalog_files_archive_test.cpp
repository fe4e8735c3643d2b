// F8 on archives that bring their own description: the new entry starts
// with it, the editor shows it, ESC keeps it and typing replaces it.
#include <gtest/gtest.h>

#include <algorithm>

#include "files/catalog_files.h"
#include "listing/entry_line.h"
#include "services/archive_description.h"
#include "support/archive_builder.h"
#include "support/program_harness.h"

namespace {

// The fixed clock of the harness: 3 July 1996.
constexpr const char* kToday = "07-03-96";
const std::string kSep(1, kDescriptionSeparator);

class CatalogArchive : public ProgramHarness {};

}  // namespace

TEST_F(CatalogArchive, TheArchivesDescriptionIsTheNewEntrysAndEscKeepsIt) {
  MakeAreas(1);
  host.WriteListing("C:\\A1\\SFFILES.BBS", {"Banner"}, {});
  const std::string dir = host.HostPath("C:\\A1\\");
  ASSERT_TRUE(WriteArchive(dir + "/GAME.ZIP", "zip",
                           {{"FILE_ID.DIZ", "Super Game\r\nSecond line\r\n\r\n"}, {"GAME.EXE", "MZ"}}));
  ASSERT_TRUE(WriteArchive(dir + "/TOOL.ZIP", "zip", {{"file_id.diz", "Old words\n"}}));
  const auto size = [&](const char* name) { return host.ReadFile(std::string("C:\\A1\\") + name).size(); };
  const std::string game = EntryLine("GAME.ZIP", size("GAME.ZIP"), kToday, "Super Game" + kSep + "Second line");
  const std::string tool = EntryLine("TOOL.ZIP", size("TOOL.ZIP"), kToday, "Old words");

  keys.AddChar(13);
  keys.AddExtended(scan::kF8);
  // The files are offered in name order: GAME.ZIP, then TOOL.ZIP.
  keys.AddChar('y');
  keys.AddCheck([&] {
    // The editor shows the archive's text as the old description.
    EXPECT_EQ(ScreenText(5, 1, 43), game.substr(0, 33) + "Super Game") << ScreenDump();
    EXPECT_EQ(ScreenText(6, 34, 44), "Second line") << ScreenDump();
  });
  keys.AddChar(27);  // keeps the archive's description
  keys.AddChar('y');
  keys.AddCheck([&] { EXPECT_EQ(ScreenText(5, 1, 42), tool.substr(0, 33) + "Old words"); });
  keys.AddText("New words\r\r\r\r");  // typed over it
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80)); });
  keys.AddChar(27);
  keys.AddChar('y');
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            "Banner\r\n" + game + "\r\n" + tool.substr(0, 33) + "New words\r\n");
}

// Without its archive reader the program goes on: the new entry gets the
// placeholder, as for an archive that cannot be read.
TEST_F(CatalogArchive, WithoutTheArchiveReaderTheEntryGetsThePlaceholder) {
  MakeAreas(1);
  host.WriteListing("C:\\A1\\SFFILES.BBS", {"Banner"}, {});
  const std::string dir = host.HostPath("C:\\A1\\");
  ASSERT_TRUE(WriteArchive(dir + "/GAME.ZIP", "zip", {{"FILE_ID.DIZ", "Super Game\r\n"}}));
  const std::string game = EntryLine("GAME.ZIP", host.ReadFile("C:\\A1\\GAME.ZIP").size(), kToday,
                                     "[No Description Provided]");
  UseDescribeProgram(host.root() + "/no-such-reader");
  keys.AddChar(13);
  keys.AddExtended(scan::kF8);
  keys.AddChar('y');
  keys.AddCheck([&] { EXPECT_EQ(ScreenText(5, 1, 58), game.substr(0, 58)) << ScreenDump(); });
  keys.AddChar(27);
  keys.AddChar(27);
  keys.AddChar('y');
  EXPECT_EQ(Run(), kScriptEnded);
  UseDescribeProgram(ORVANTO_DESCRIBE_BINARY);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), "Banner\r\n" + game + "\r\n");
}

// F8 takes the descriptions of every format of the era, libarchive's and
// those lsar and unar read; each entry line is the catalogue's, byte for
// byte.
TEST_F(CatalogArchive, EveryBbsEraFormatGivesItsDescription) {
  MakeAreas(1);
  host.WriteListing("C:\\A1\\SFFILES.BBS", {"Banner"}, {});
  const std::string dir = host.HostPath("C:\\A1\\");
  std::string why;
  std::vector<DescribedArchive> archives = WriteDescribedArchives(dir, &why);
  ASSERT_FALSE(archives.empty()) << why;
  // Offered in name order; each kept as the archive describes it.
  std::sort(archives.begin(), archives.end(),
            [](const DescribedArchive& a, const DescribedArchive& b) { return a.name < b.name; });
  std::string expected = "Banner\r\n";
  keys.AddChar(13);
  keys.AddExtended(scan::kF8);
  for (const DescribedArchive& a : archives) {
    keys.AddChar('y');
    keys.AddChar(27);
    expected += EntryLine(a.name, host.ReadFile("C:\\A1\\" + a.name).size(), kToday, a.description) + "\r\n";
  }
  keys.AddChar(27);
  keys.AddChar('y');
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), expected);
}
