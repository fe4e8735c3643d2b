// The host's record files and CONFS.DAT are only read where the program
// only reads them: a read-only file gives what it holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "records/area_table.h"
#include "records/node_record.h"
#include "records/sort_preferences.h"
#include "records/system_record.h"
#include "support/host_builder.h"

namespace {

void MakeReadOnly(const HostBuilder& host, const std::string& path) {
  ASSERT_EQ(chmod(host.HostPath(path).c_str(), 0444), 0);
}

}  // namespace

TEST(ReadOnlyRecords, EveryRecordFileIsReadWithoutWriteAccess) {
  HostBuilder host;
  host.MapDrive('C');
  host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}, {"CD", "E:\\", true}});
  host.WriteNode("C:\\SF\\", "C:\\CDLISTS\\");
  host.WriteSystem("C:\\SF\\", {7, "Joe Sysop", 1, 1});
  host.WriteConfs({1, 2, 2});
  for (const char* path : {"SFFAREA.DAT", "sfnode.dat", "C:\\SF\\SFSYSTEM.DAT", "CONFS.DAT"})
    MakeReadOnly(host, path);
  host.Enter();
  ReadNodeRecord();
  EXPECT_EQ(SystemDirectory, "C:\\SF\\");
  LoadAreaTable();
  ASSERT_EQ(LastAreaIndex, 2);
  EXPECT_EQ(AreaTable[0].sort_kind, kSortDate);
  EXPECT_EQ(AreaTable[1].sort_kind, kSortSize);
  EXPECT_EQ(AreaTable[2].path, "C:\\CDLISTS\\");
  EXPECT_EQ(DescriptionLineCount(), 7);
  EXPECT_EQ(SysopName(), "Joe Sysop");
  EXPECT_TRUE(CapitaliseDescriptions());
  EXPECT_TRUE(AddUploaderLine());
}

TEST(ReadOnlyRecords, AShortReadOnlyConfsKeepsItsKindsAndIsNotGrown) {
  HostBuilder host;
  host.WriteAreas(std::vector<HostArea>(5, {"A", "C:\\F\\"}));
  host.WriteConfs({2, 1});
  MakeReadOnly(host, "CONFS.DAT");
  host.Enter();
  LoadAreaTable();
  std::vector<int> kinds;
  for (const FileArea& area : AreaTable) kinds.push_back(area.sort_kind);
  EXPECT_EQ(kinds, (std::vector<int>{2, 1, 0, 0, 0}));
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\2\1", 2));
}
