#include <gtest/gtest.h>

#include <algorithm>

#include "platform/seam/file_ops.h"

#include "records/area_table.h"
#include "records/current_area.h"
#include "records/node_record.h"
#include "records/sort_preferences.h"
#include "records/system_record.h"
#include "support/host_builder.h"

namespace {

Text Chars(int n, char c = 'x') { return Text(static_cast<std::size_t>(n), c); }

}  // namespace

TEST(NodeRecord, ReadsBothDirectoriesCutTo28) {
  HostBuilder host;
  host.WriteNode("C:\\SF\\", "C:\\BBS\\CDLISTS\\");
  host.Enter();
  ReadNodeRecord();
  EXPECT_EQ(SystemDirectory, "C:\\SF\\");
  EXPECT_EQ(CdRomListDirectory, "C:\\BBS\\CDLISTS\\");
  host.WriteNode("", std::string(35, 'x'));
  ReadNodeRecord();
  EXPECT_EQ(SystemDirectory, "");
  EXPECT_EQ(CdRomListDirectory, Chars(28));
}

TEST(NodeRecord, ShortOrMissingFileStops) {
  HostBuilder host;
  host.Enter();
  auto missing = CatchProgramEnd([] { ReadNodeRecord(); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 2);
  EXPECT_EQ(missing->report,
            "Runtime error 2: cannot open sfnode.dat (" + host.root() + "/SFNODE.DAT)");
  host.WriteNode("C:\\", "D:\\", 255);
  auto short_file = CatchProgramEnd([] { ReadNodeRecord(); });
  ASSERT_TRUE(short_file);
  EXPECT_EQ(short_file->code, 100);
}

TEST(AreaTable, LoadsNamesPathsFlagsAndKinds) {
  HostBuilder host;
  host.WriteNode("", "D:\\LISTS\\");
  host.WriteAreas({{"Uploads", "C:\\FILES\\"},
                   {"Old Uploads", "C:\\OLD\\", false, true},
                   {"CD One", "E:\\CD\\", true},
                   {Chars(55).str(), "C:\\X\\", false, true},
                   {std::string(70, 'x'), std::string(70, 'p')}},
                  "SFFAREA.DAT", 100);
  host.WriteConfs({0, 1, 2});
  host.Enter();
  ReadNodeRecord();
  LoadAreaTable();
  ASSERT_EQ(LastAreaIndex, 4);
  EXPECT_EQ(AreaNameTable[0], "Uploads");
  EXPECT_EQ(AreaNameTable[1], "Old Uploads <FREE>");
  // A name longer than its 40 places runs on over the directory field.
  std::string records = host.ReadFile("SFFAREA.DAT");
  EXPECT_EQ(AreaNameTable[3], Text(records.substr(3 * 256 + 3, 55)) + " <FRE");
  EXPECT_EQ(AreaNameTable[4], Text(records.substr(4 * 256 + 3, 60)));
  EXPECT_EQ(AreaTable[4].path, Chars(60, 'p'));
  EXPECT_EQ(AreaTable[0].path, "C:\\FILES\\");
  EXPECT_EQ(AreaTable[2].path, "D:\\LISTS\\");
  EXPECT_EQ(AreaTable[2].cd_rom, 1);
  EXPECT_EQ(AreaTable[0].sort_kind, 0);
  EXPECT_EQ(AreaTable[1].sort_kind, 1);
  EXPECT_EQ(AreaTable[2].sort_kind, 2);
  // CONFS.DAT grows by a 0 per area it did not cover.
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\0\1\2\0\0", 5));
  MakeAreaCurrent(1);
  EXPECT_EQ(CurrentAreaIndex, 1);
  EXPECT_EQ(CurrentAreaName, "Old Uploads <FREE>");
  EXPECT_EQ(CurrentAreaPath, "C:\\OLD\\");
  EXPECT_FALSE(CurrentAreaCdRom);
  FreeAreaTable();
  EXPECT_TRUE(AreaTable.empty());
  EXPECT_EQ(CurrentAreaPath, "C:\\OLD\\");
}

TEST(AreaTable, ListingNames) {
  HostBuilder host;
  host.WriteNode("", "D:\\LISTS\\");
  std::vector<HostArea> areas(12, {"A", "C:\\FILES\\"});
  areas[6].cd_rom = true;
  areas[11].cd_rom = true;
  areas[1].directory = "C:\\FILES";
  host.WriteAreas(areas);
  host.Enter();
  ReadNodeRecord();
  LoadAreaTable();
  EXPECT_EQ(ListingFileName(0), "C:\\FILES\\SFFILES.BBS");
  EXPECT_EQ(ListingFileName(1), "C:\\FILESSFFILES.BBS");
  EXPECT_EQ(ListingFileName(6), "D:\\LISTS\\SFFILES.7");
  EXPECT_EQ(ListingFileName(11), "D:\\LISTS\\SFFILES.12");
  EXPECT_FALSE(host.Exists("CONFS.DAT"));
}

TEST(AreaTable, EmptyOrMissingFileStops) {
  HostBuilder host;
  host.Enter();
  auto missing = CatchProgramEnd([] { LoadAreaTable(); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 2);
  host.WriteFile("SFFAREA.DAT", std::string(200, 'x'));
  auto short_file = CatchProgramEnd([] { LoadAreaTable(); });
  ASSERT_TRUE(short_file);
  EXPECT_EQ(short_file->code, 100);
}

TEST(AreaTable, HoldsMoreThanAThousandAreas) {
  HostBuilder host;
  host.WriteNode("", "");
  host.WriteAreas(std::vector<HostArea>(1500, {"Area", "C:\\F\\"}));
  host.WriteConfs(std::vector<uint8_t>(1500, 2));
  host.Enter();
  LoadAreaTable();
  EXPECT_EQ(LastAreaIndex, 1499);
  EXPECT_EQ(AreaTable[1499].sort_kind, 2);
}

TEST(SortPreferences, CreatedOnlyWhenSetAndSizedToTheAreas) {
  HostBuilder host;
  host.WriteAreas(std::vector<HostArea>(10, {"A", "C:\\F\\"}));
  host.Enter();
  LoadAreaTable();
  EXPECT_EQ(ReadSortKind(3), 0);
  EXPECT_FALSE(host.Exists("CONFS.DAT"));
  WriteSortKind(4, kSortSize, LastAreaIndex + 1);
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\0\0\0\0\2\0\0\0\0\0", 10));
  EXPECT_EQ(ReadSortKind(4), 2);
  WriteSortKind(4, 7, LastAreaIndex + 1);
  EXPECT_EQ(ReadSortKind(4), 7);
}

TEST(SortPreferences, ShortFileGrowsLongFileKeepsItsExtraBytes) {
  HostBuilder host;
  host.WriteAreas(std::vector<HostArea>(8, {"A", "C:\\F\\"}));
  host.WriteConfs({1, 2, 1});
  host.Enter();
  LoadAreaTable();
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\1\2\1\0\0\0\0\0", 8));
  host.WriteConfs({1, 2, 1, 0, 0, 0, 0, 0, 9, 9});
  LoadAreaTable();
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\1\2\1\0\0\0\0\0\x9\x9", 10));
}

// However many areas there are, the table takes one read of each file:
// SFFAREA.DAT, and CONFS.DAT with one write where it must grow.
TEST(SortPreferences, TheWholeTableTakesOneReadOfEachFile) {
  struct Case {
    const char* what;
    std::vector<uint8_t> confs;  // empty: no CONFS.DAT
    std::string after;
  } const cases[] = {
      {"missing", {}, ""},
      {"covering", std::vector<uint8_t>(300, 1), std::string(300, '\1')},
      {"short", {2, 1}, std::string("\2\1") + std::string(298, '\0')},
  };
  for (const Case& c : cases) {
    HostBuilder host;
    host.WriteAreas(std::vector<HostArea>(300, {"A", "C:\\F\\"}));
    if (!c.confs.empty()) host.WriteConfs(c.confs);
    host.Enter();
    std::vector<FileOp> trace;
    file_faults::FailNth(0, Errno());
    file_faults::Trace(&trace);
    LoadAreaTable();
    file_faults::Trace(nullptr);
    file_faults::Reset();
    auto count = [&](FileOp op) { return std::count(trace.begin(), trace.end(), op); };
    EXPECT_LE(count(FileOp::kOpen), 3) << c.what;
    EXPECT_LE(count(FileOp::kRead), 4) << c.what;
    EXPECT_LE(count(FileOp::kWrite), 1) << c.what;
    EXPECT_LE(trace.size(), 16u) << c.what;
    ASSERT_EQ(LastAreaIndex, 299) << c.what;
    EXPECT_EQ(AreaTable[0].sort_kind, c.confs.empty() ? 0 : c.confs[0]) << c.what;
    EXPECT_EQ(AreaTable[299].sort_kind, c.confs.size() == 300 ? 1 : 0) << c.what;
    if (c.confs.empty())
      EXPECT_FALSE(host.Exists("CONFS.DAT")) << c.what;
    else
      EXPECT_EQ(host.ReadFile("CONFS.DAT"), c.after) << c.what;
  }
}

// The commands that change nothing read the kinds and leave the file as
// it is.
TEST(SortPreferences, AReadOnlyLoadNeverGrowsTheFile) {
  HostBuilder host;
  host.WriteAreas(std::vector<HostArea>(5, {"A", "C:\\F\\"}));
  host.WriteConfs({2, 1});
  host.Enter();
  LoadAreaTable(PreferenceReading::kReadOnly);
  std::vector<int> kinds;
  for (const FileArea& area : AreaTable) kinds.push_back(area.sort_kind);
  EXPECT_EQ(kinds, (std::vector<int>{2, 1, 0, 0, 0}));
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\2\1", 2));
}

TEST(SystemRecord, FieldsAndDefaults) {
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("C:\\SF\\", "");
  host.Enter();
  ReadNodeRecord();
  EXPECT_EQ(DescriptionLineCount(), 4);
  EXPECT_EQ(SysopName(), "Sysop");
  EXPECT_FALSE(CapitaliseDescriptions());
  EXPECT_FALSE(AddUploaderLine());
  host.WriteSystem("C:\\SF\\", {7, "Joe Sysop", 2, 255});
  EXPECT_EQ(DescriptionLineCount(), 7);
  EXPECT_EQ(SysopName(), "Joe Sysop");
  EXPECT_TRUE(CapitaliseDescriptions());
  EXPECT_TRUE(AddUploaderLine());
  host.WriteSystem("C:\\SF\\", {1, "", 0, 0});
  EXPECT_EQ(SysopName(), "");
  EXPECT_FALSE(CapitaliseDescriptions());
  host.WriteSystem("C:\\SF\\", {1, std::string(40, 'x'), 0, 0});
  EXPECT_EQ(SysopName(), Chars(31));
}

TEST(SystemRecord, ShortFileStops) {
  HostBuilder host;
  host.WriteNode("", "");
  host.WriteSystem("", {}, 100);
  host.Enter();
  ReadNodeRecord();
  auto stop = CatchProgramEnd([] { DescriptionLineCount(); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->code, 100);
  EXPECT_EQ(stop->report,
            "Runtime error 100: cannot read SFSYSTEM.DAT (" + host.root() + "/SFSYSTEM.DAT)");
}

TEST(AreaTable, MoreAreasThanTheIndexHoldsIsRefusedWithAReport) {
  HostBuilder host;
  host.MakeSizedFile("SFFAREA.DAT", (kMaxAreas + 1) * 256ull);
  host.Enter();
  auto stop = CatchProgramEnd([] { LoadAreaTable(); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->code, 203);
  EXPECT_EQ(stop->report, "Runtime error 203: too many file areas in SFFAREA.DAT (" +
                              host.root() + "/SFFAREA.DAT)");
}
