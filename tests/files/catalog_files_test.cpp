// F8: every file of the area's directory that the listing does not name is
// offered in turn; accepted ones are added at the end and described at once.
#include "files/catalog_files.h"

#include <gtest/gtest.h>

#include "listing/listing.h"
#include "platform/seam/file_ops.h"
#include "records/current_area.h"
#include "records/node_record.h"
#include "support/archive_builder.h"
#include "support/program_harness.h"
#include "support/reader_stand_in.h"

namespace {

// The fixed clock of the harness: 3 July 1996.
constexpr const char* kToday = "07-03-96";

class CatalogFiles : public ProgramHarness {
 protected:
  // Area 1 with these entries, and these files beside its listing.
  void OpenArea(const std::vector<std::string>& entries,
                const std::vector<std::pair<std::string, uint64_t>>& files) {
    MakeAreas(1);
    host.WriteListing("C:\\A1\\SFFILES.BBS", {"Banner"}, entries);
    for (const auto& [name, size] : files) host.MakeSizedFile("C:\\A1\\" + name, size);
    keys.AddChar(13);
  }
  // Checks that the catalogue question for this name and size field is up.
  void ExpectQuestion(const std::string& name, const std::string& size_field) {
    const std::string name_and_size = name + std::string(12 - name.size(), ' ') + size_field;
    keys.AddCheck([name_and_size] {
      EXPECT_EQ(ScreenText(11, 16, 64), CentreExpect("Catalog ", 49)) << ScreenDump();
      EXPECT_EQ(ScreenText(12, 16, 64), CentreExpect(name_and_size, 49)) << ScreenDump();
    });
  }
  static std::string NewLine(const std::string& name, const std::string& size_field,
                             const std::string& description = "[No Description Provided]") {
    return EntryLineWithSizeField(name, size_field, kToday, description);
  }
};

TEST_F(CatalogFiles, UnlistedFilesAreOfferedInOrderAndAddedAtTheEnd) {
  const std::string listed = EntryLine("B.ZIP", 100, "01-01-96", "Listed");
  OpenArea({listed}, {{"A.ZIP", 512}, {"B.ZIP", 100}, {"C.ZIP", 2000}});
  keys.AddExtended(scan::kF8);
  ExpectQuestion("A.ZIP", "    0,512");
  keys.AddCheck([] {
    EXPECT_EQ(AttrAt(16, 11), 0x1E) << "Yellow on Blue";
    EXPECT_EQ(ScreenText(14, 49, 53), "     ") << "no ESC button";
  });
  keys.AddChar('y');
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(4), CentreExpect("- Enter Description Here - ", 80));
    EXPECT_EQ(ScreenText(5, 1, 58), NewLine("A.ZIP", "    0,512")) << ScreenDump();
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 2    Tagged : 0"));
  });
  keys.AddText("first one\r\r\r\r");
  ExpectQuestion("C.ZIP", "    2,000");
  // The editor ran with no-redraw on: the bar row still shows entry 1.
  keys.AddCheck([&] { EXPECT_EQ(ScreenText(6, 2, 78), listed + std::string(77 - listed.size(), ' ')); });
  keys.AddChar('Y');
  keys.AddChar(27);  // the entry keeps its placeholder description
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80));
    EXPECT_EQ(ScreenText(6, 2, 6), "B.ZIP");
    EXPECT_EQ(ScreenText(7, 2, 6), "A.ZIP");
    EXPECT_EQ(ScreenText(8, 2, 6), "C.ZIP");
    EXPECT_EQ(AttrAt(2, 6), 0x1B) << "the first page, bar on entry 1";
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 3    Tagged : 0"));
  });
  keys.AddChar(27);
  keys.AddChar('y');
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            "Banner\r\n" + listed + "\r\n" + NewLine("A.ZIP", "    0,512", "first one") + "\r\n" +
                NewLine("C.ZIP", "    2,000") + "\r\n");
}

// The disk keeps its names in no useful order on Unix: F8 offers them by name.
TEST_F(CatalogFiles, FilesAreOfferedInNameOrderWhateverOrderTheyWereMadeIn) {
  OpenArea({EntryLine("LISTED.ZIP", 1, "01-01-96", "Listed")},
           {{"F.ZIP", 6}, {"B.ZIP", 2}, {"E.ZIP", 5}, {"A.ZIP", 1}, {"D.ZIP", 4}, {"C.ZIP", 3}});
  host.MakeSizedFile("C:\\A1\\LISTED.ZIP", 1);
  keys.AddExtended(scan::kF8);
  for (char name = 'A'; name <= 'F'; ++name) {
    ExpectQuestion(std::string(1, name) + ".ZIP", "      0," + std::to_string(name - 'A' + 1));
    keys.AddChar('n');
  }
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
}

TEST_F(CatalogFiles, NoLeavesTheFileForTheNextRun) {
  const std::string listed = EntryLine("OLD.ZIP", 100, "01-01-96", "Listed");
  OpenArea({listed}, {{"NEW.ZIP", 5}, {"OLD.ZIP", 100}});
  for (int run = 0; run < 2; ++run) {
    keys.AddExtended(scan::kF8);
    ExpectQuestion("NEW.ZIP", "      0,5");
    keys.AddChar('n');
    keys.AddCheck([] { EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 1    Tagged : 0")); });
  }
  keys.AddChar(27);  // nothing was added: no save question
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), "Banner\r\n" + listed + "\r\n");
}

TEST_F(CatalogFiles, ListedNamesCompareExactly) {
  // "file.zip" is not FILE.ZIP; SAME.ZIP is listed as the disk reports it.
  OpenArea({EntryLine("file.zip", 10, "01-01-96", "lower case"),
            EntryLine("SAME.ZIP", 10, "01-01-96", "same")},
           {{"FILE.ZIP", 10}, {"SAME.ZIP", 10}});
  keys.AddExtended(scan::kF8);
  ExpectQuestion("FILE.ZIP", "     0,10");
  keys.AddChar('n');
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_TRUE(keys.script_done());
}

TEST_F(CatalogFiles, FirstAcceptedFileReplacesThePlaceholder) {
  OpenArea({}, {{"ONE.ZIP", 1}, {"TWO.ZIP", 2}});
  keys.AddExtended(scan::kF8);
  keys.AddChar('y');
  keys.AddCheck([] { EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 1    Tagged : 0")); });
  keys.AddChar(27);
  keys.AddChar('y');
  keys.AddChar(27);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(6, 2, 8), "ONE.ZIP");
    EXPECT_EQ(ScreenText(7, 2, 8), "TWO.ZIP");
    EXPECT_EQ(ScreenText(8, 2, 79), std::string(78, ' '));
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 2    Tagged : 0"));
  });
  keys.AddChar(27);
  keys.AddChar('y');
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), "Banner\r\n" + NewLine("ONE.ZIP", "      0,1") +
                                                      "\r\n" + NewLine("TWO.ZIP", "      0,2") +
                                                      "\r\n");
}

TEST_F(CatalogFiles, SizeFieldsKeepEveryNewLineAnEntryLine) {
  // A hyphen in the name hides the date's hyphen: the field then carries
  // its comma in column 18.
  OpenArea({}, {{"HUGE.DAT", 10'000'000}, {"MY-FILE.ZIP", 42}, {"ZERO.DAT", 0}});
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"HUGE.DAT", " 10000000"}, {"MY-FILE.ZIP", "    0,042"}, {"ZERO.DAT", "      0,0"}};
  keys.AddExtended(scan::kF8);
  for (const auto& [name, field] : fields) {
    ExpectQuestion(name, field);
    keys.AddChar('y');
    keys.AddChar(27);
  }
  keys.AddChar(27);
  keys.AddChar('y');
  // The saved lines are entry lines: the area opens on all three again.
  keys.AddChar(13);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(6, 2, 9), "HUGE.DAT");
    EXPECT_EQ(ScreenText(7, 2, 12), "MY-FILE.ZIP");
    EXPECT_EQ(ScreenText(8, 2, 9), "ZERO.DAT");
  });
  EXPECT_EQ(Run(), kScriptEnded);
  std::string expected = "Banner\r\n";
  for (const auto& [name, field] : fields) expected += NewLine(name, field) + "\r\n";
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), expected);
}

TEST_F(CatalogFiles, ListingFilesInAnyCaseAreNeverOffered) {
  OpenArea({EntryLine("X.ZIP", 10, "01-01-96", "x")}, {{"X.ZIP", 10}});
  host.WriteFile("C:\\A1\\sffiles.bak", "Banner\r\n");
  // A CD-ROM area's listing, in a directory the area shares with it.
  host.WriteFile("C:\\A1\\SFFILES.3", "Disc\r\n");
  host.MakeDir("C:\\A1\\SUBDIR");
  keys.AddExtended(scan::kF8);
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80));
    EXPECT_NE(ScreenText(11, 16, 64), CentreExpect("Catalog ", 49));
  });
  keys.AddChar(27);  // nothing added, nothing to save
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(keys.beeps(), 0);
}

// A file whose name can no longer be looked up once it is accepted (its
// host name is not spelled as DOS shows it, and the directory's names can
// no longer be read) ends the run as a directory that cannot be searched
// does: nothing is added on a guess of where the file is.
TEST_F(CatalogFiles, AFileThatCannotBeLookedUpEndsTheRunWithNothingAdded) {
  const std::string listed = EntryLine("OLD.ZIP", 100, "01-01-96", "Listed");
  OpenArea({listed}, {{"new.zip", 5}, {"OLD.ZIP", 100}});
  keys.AddExtended(scan::kF8);
  ExpectQuestion("NEW.ZIP", "      0,5");
  keys.AddCheck([] { file_faults::FailEvery(FileOp::kRead, Errno(EIO)); });
  keys.AddChar('y');
  keys.AddCheck([] {
    file_faults::Reset();
    EXPECT_EQ(ScreenText(4), CentreExpect("- Select A File To Work On -", 80)) << ScreenDump();
    EXPECT_EQ(ScreenText(23, 2, 79), CentreExpect("File # 1 of 1    Tagged : 0"));
  });
  keys.AddChar(27);  // nothing added, nothing to save
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  file_faults::Reset();
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"), "Banner\r\n" + listed + "\r\n");
}

// One archive reader describes every file of an F8, however many there are.
TEST_F(CatalogFiles, OneArchiveReaderDescribesTheWholeRun) {
  OpenArea({}, {});
  const std::string dir = host.HostPath("C:\\A1\\");
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"})
    ASSERT_TRUE(WriteArchive(dir + "/" + name, "zip", {{"FILE_ID.DIZ", std::string("Game ") + name[0] + "\r\n"}}));
  CountingReader reader;
  keys.AddExtended(scan::kF8);
  for (int i = 0; i < 3; ++i) {
    keys.AddChar('y');
    keys.AddChar(27);  // the editor keeps the archive's description
  }
  keys.AddCheck([&reader] { EXPECT_EQ(reader.Starts(), 1); });
  keys.AddChar(27);
  keys.AddChar('y');
  EXPECT_EQ(Run(), kScriptEnded);
  const std::string listing = host.ReadFile("C:\\A1\\SFFILES.BBS");
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) {
    const uint64_t size = host.ReadFile(std::string("C:\\A1\\") + name).size();
    EXPECT_NE(listing.find(EntryLine(name, size, kToday, std::string("Game ") + name[0])), std::string::npos)
        << listing;
  }
}

// Straight on the Listing: a full one takes no more entries.
class CatalogBound : public ScreenHarness {
 protected:
  void SetUp() override {
    ScreenHarness::SetUp();
    host.MapDrive('C');
    host.MakeDir("C:\\A1\\");
    for (const char* name : {"AAA.ZIP", "BBB.ZIP", "CCC.ZIP"})
      host.MakeSizedFile(std::string("C:\\A1\\") + name, 10);
    host.Enter();
    SystemDirectory = "";
    CurrentAreaPath = "C:\\A1\\";
    CurrentAreaName = "Area 1";
    CurrentAreaCdRom = false;
    Listing.Clear();
    for (int i = 1; i < ListingTable::kCapacity; ++i)
      Listing.Append(EntryLine("F" + std::to_string(i), 1, "01-01-96", "x"));
    ListingEmpty = false;
    ListingChanged = false;
  }
  void TearDown() override {
    Listing.Clear();
    ScreenHarness::TearDown();
  }
  HostBuilder host;
};

TEST_F(CatalogBound, FullListingEndsTheRunWithANotice) {
  keys.AddChar('y');  // AAA.ZIP takes the last room
  keys.AddChar(27);
  keys.AddChar('y');  // BBB.ZIP finds none
  keys.AddCheck([] {
    EXPECT_EQ(ScreenText(9, 36, 42), " ERROR ") << ScreenDump();
    EXPECT_EQ(ScreenText(12, 21, 57), CentreExpect("Area 1", 37));
    EXPECT_EQ(ScreenText(13, 21, 57), CentreExpect("Has Too Many Files To Add More!", 37));
  });
  keys.AddChar(' ');
  CatalogNewFiles(1);
  EXPECT_TRUE(keys.script_done()) << "CCC.ZIP is not asked about";
  ASSERT_EQ(Listing.count(), ListingTable::kCapacity);
  EXPECT_EQ(Listing[Listing.count()].text.Copy(1, 12), "AAA.ZIP     ");
  EXPECT_TRUE(ListingChanged);
}

}  // namespace
