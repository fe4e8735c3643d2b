#include "areas/sort_all_areas.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "listing/listing.h"
#include "platform/seam/file_ops.h"
#include "platform/terminal/console.h"
#include "records/area_table.h"
#include "records/node_record.h"
#include "support/host_builder.h"
#include "support/host_screen.h"

namespace {

const std::string kOld = EntryLine("OLD.ZIP", 900000, "01-02-94", "Old and big");
const std::string kNew = EntryLine("new.zip", 512, "07-03-03", "New and small");
const std::string kMid = EntryLine("Mid.zip", 42000, "06-30-99", "Middle");

class SortAllAreasTest : public HostScreenTest {
 protected:
  // The number of the batch's first flush, when every new listing is
  // written and none is in place yet, from a traced run over the listings;
  // they are then put back as they were, without backups.
  // The listings' times are let settle before each run, so that both runs
  // compare them the same way and take the same steps.
  long FirstFlushOfTheBatch(const std::vector<std::string>& listings) {
    std::vector<std::string> before, dirs;
    for (const std::string& name : listings) {
      before.push_back(host.ReadFile(name));
      dirs.push_back(host.HostPath(name.substr(0, name.rfind('\\') + 1)));
    }
    SettleTimes(dirs);
    std::vector<FileOp> trace;
    file_faults::FailNth(0, Errno());
    file_faults::Trace(&trace);
    SortAllAreas();
    file_faults::Trace(nullptr);
    for (std::size_t i = 0; i < listings.size(); ++i) {
      host.WriteFile(listings[i], before[i]);
      std::string backup = listings[i];
      host.Remove(backup.replace(backup.size() - 3, 3, "BAK"));
    }
    SettleTimes(dirs);
    for (std::size_t i = 0; i < trace.size(); ++i)
      if (trace[i] == FileOp::kFlush) return static_cast<long>(i) + 1;
    return 0;
  }
  std::string Listing(const std::string& header) {
    return header + kOld + "\r\n" + kNew + "\r\n" + "   more text\r\n" + kMid + "\r\n";
  }
};

}  // namespace

TEST_F(SortAllAreasTest, EachKindWithHeaderLinesKeptAndMissingListingsPassedOver) {
  host.WriteAreas({{"Alpha", "C:\\A\\"},
                   {"Date", "C:\\D\\"},
                   {"Size", "C:\\S\\"},
                   {"Other", "C:\\O\\"},
                   {"Free", "C:\\FREE\\", false, true},
                   {"Gone", "C:\\GONE\\"},
                   {"CD", "E:\\", true}});
  host.WriteConfs({0, 1, 2, 9, 0, 0, 1});
  for (const char* dir : {"C:\\A\\", "C:\\D\\", "C:\\S\\", "C:\\O\\"})
    host.WriteFile(std::string(dir) + "SFFILES.BBS", Listing("Banner\r\n"));
  host.MakeDir("C:\\FREE");
  host.WriteFile("C:\\CDLISTS\\SFFILES.7", Listing(""));
  ReadNodeRecord();
  LoadAreaTable();
  ScreenCells before = TextBuffer();
  // An open area's listing stays as it was, whatever the batch reads.
  ::Listing.Clear();
  ::Listing.Append("OPEN.ZIP      0,001  01-01-96  The open area");
  SortAllAreas();
  EXPECT_EQ(ScreenDifferences(before, TextBuffer()), "");

  auto body = [](std::initializer_list<std::string> lines) {
    std::string s = "Banner\r\n";
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
  };
  EXPECT_EQ(host.ReadFile("C:\\A\\SFFILES.BBS"), body({kMid, kNew, kOld}));
  EXPECT_EQ(host.ReadFile("C:\\D\\SFFILES.BBS"), body({kOld, kMid, kNew}));
  EXPECT_EQ(host.ReadFile("C:\\S\\SFFILES.BBS"), body({kNew, kMid, kOld}));
  EXPECT_EQ(host.ReadFile("C:\\O\\SFFILES.BBS"), body({kOld, kNew, kMid}));
  EXPECT_EQ(host.ReadFile("C:\\S\\SFFILES.BAK"), Listing("Banner\r\n"));
  EXPECT_EQ(host.ReadFile("C:\\CDLISTS\\SFFILES.7"), kOld + "\r\n" + kMid + "\r\n" + kNew + "\r\n");
  // A free slot without a listing and a removed directory: nothing created.
  EXPECT_FALSE(host.Exists("C:\\FREE\\SFFILES.BBS"));
  EXPECT_FALSE(host.Exists("C:\\FREE\\SFFILES.BAK"));
  EXPECT_FALSE(host.Exists("C:\\GONE"));
  ASSERT_EQ(::Listing.count(), 1);
  EXPECT_EQ(::Listing[1].text, "OPEN.ZIP      0,001  01-01-96  The open area");
  ::Listing.Clear();
}

TEST_F(SortAllAreasTest, BannerOnlyListingKeepsItsBanner) {
  host.WriteAreas({{"Banner", "C:\\B\\"}});
  host.WriteFile("C:\\B\\SFFILES.BBS", "Just a banner\r\nand more\r\n");
  LoadAreaTable();
  SortAllAreas();
  EXPECT_EQ(host.ReadFile("C:\\B\\SFFILES.BBS"), "Just a banner\r\nand more\r\n");
}

TEST_F(SortAllAreasTest, TwoCdRomAreasShareOneBackup) {
  host.WriteAreas({{"CD1", "E:\\", true}, {"CD2", "F:\\", true}});
  host.WriteFile("C:\\CDLISTS\\SFFILES.1", "one\r\n" + kNew + "\r\n" + kOld + "\r\n");
  host.WriteFile("C:\\CDLISTS\\SFFILES.2", "two\r\n" + kOld + "\r\n" + kNew + "\r\n");
  ReadNodeRecord();
  LoadAreaTable();
  SortAllAreas();
  EXPECT_EQ(host.ReadFile("C:\\CDLISTS\\SFFILES.BAK"), "two\r\n" + kOld + "\r\n" + kNew + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\CDLISTS\\SFFILES.2"), "two\r\n" + kNew + "\r\n" + kOld + "\r\n");
}

TEST_F(SortAllAreasTest, ShowsTheAreaBeingWorkedOn) {
  host.WriteAreas({{"Size", "C:\\S\\"}});
  host.WriteConfs({2});
  host.WriteFile("C:\\S\\SFFILES.BBS", Listing(""));
  LoadAreaTable();
  Window(2, 6, 79, 19);
  SortAllAreas();
  ASSERT_GE(keys.presents(), 1);
  const ScreenCells& frame = keys.last_frame();
  auto row = [&](int r, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(frame[CellIndex(c, r)].ch);
    return s;
  };
  EXPECT_EQ(row(9, 21, 58), "        Now Sorting All Areas         ");
  EXPECT_EQ(row(11, 21, 58), "            Now Working On            ");
  EXPECT_EQ(row(13, 21, 58), "                C:\\S\\                 ");
  EXPECT_EQ(row(14, 21, 58), "           Sorting by Size            ");
  EXPECT_EQ(frame[CellIndex(20, 8)].ch, 213);
  EXPECT_EQ(frame[CellIndex(59, 17)].ch, 190);
  EXPECT_EQ(frame[CellIndex(30, 9)].attr, 0x70);
  EXPECT_EQ(CurrentWindow(), (ConsoleWindow{2, 6, 79, 19}));
}

TEST_F(SortAllAreasTest, OtherFailuresStillStopTheRun) {
  host.WriteAreas({{"A", "C:\\A\\"}});
  host.WriteFile("C:\\A\\SFFILES.BBS", Listing(""));
  LoadAreaTable();
  // The listing is there but the system refuses to open it.
  file_faults::FailNth(1, Errno(EACCES));
  try {
    SortAllAreas();
    file_faults::Reset();
    FAIL() << "no stop";
  } catch (const ProgramEnded& ended) {
    file_faults::Reset();
    EXPECT_EQ(ended.code, 5);
    EXPECT_EQ(ended.report.rfind("Runtime error 5: cannot open C:\\A\\SFFILES.BBS", 0), 0u)
        << ended.report;
  }
}

TEST_F(SortAllAreasTest, TwoAreasOnOneListingAreSortedOneAfterTheOther) {
  host.WriteAreas({{"By size", "C:\\S\\"}, {"By date", "C:\\S\\"}});
  host.WriteConfs({2, 1});
  host.WriteFile("C:\\S\\SFFILES.BBS", Listing("Head\r\n"));
  LoadAreaTable();
  SortAllAreas();
  // The backup is the first area's result, the listing the second's.
  EXPECT_EQ(host.ReadFile("C:\\S\\SFFILES.BAK"),
            "Head\r\n" + kNew + "\r\n" + kMid + "\r\n" + kOld + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\S\\SFFILES.BBS"),
            "Head\r\n" + kOld + "\r\n" + kMid + "\r\n" + kNew + "\r\n");
}

namespace {
std::string g_appended_to;
const std::string kLate = EntryLine("LATE.ZIP", 100, "01-01-97", "Added by the host meanwhile");
void HostAppendsALine() {
  std::FILE* f = std::fopen(g_appended_to.c_str(), "ab");
  std::fputs((kLate + "\r\n").c_str(), f);
  std::fclose(f);
}
}  // namespace

TEST_F(SortAllAreasTest, ALineTheHostAppendsWhileTheBatchRunsIsKept) {
  host.WriteAreas({{"First", "C:\\A\\"}, {"Second", "C:\\B\\"}});
  host.WriteConfs({2, 2});
  host.WriteListing("C:\\A\\SFFILES.BBS", {"Banner"}, {kOld, kNew});
  host.WriteListing("C:\\B\\SFFILES.BBS", {}, {kMid});
  LoadAreaTable();
  // The batch writes both new listings before it forces them to disk; the
  // host appends to the first listing just then.
  long first_flush = FirstFlushOfTheBatch({"C:\\A\\SFFILES.BBS", "C:\\B\\SFFILES.BBS"});
  ASSERT_GT(first_flush, 0);

  g_appended_to = host.HostPath("C:\\A\\SFFILES.BBS");
  file_faults::HookNth(first_flush, HostAppendsALine);
  SortAllAreas();
  file_faults::Reset();
  EXPECT_EQ(host.ReadFile("C:\\A\\SFFILES.BBS"),
            "Banner\r\n" + kLate + "\r\n" + kNew + "\r\n" + kOld + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\B\\SFFILES.BBS"), kMid + "\r\n");
}

namespace {
std::string g_replaced;
const std::string kOther = EntryLine("ZED.ZIP", 7, "01-01-01", "Put there by the host");
// The host's own rewrite: a new file renamed over the listing.
void HostReplacesTheListing() {
  std::string fresh = g_replaced + ".host";
  std::FILE* f = std::fopen(fresh.c_str(), "wb");
  std::fputs((kOther + "\r\n" + kMid + "\r\n").c_str(), f);
  std::fclose(f);
  std::rename(fresh.c_str(), g_replaced.c_str());
}
}  // namespace

TEST_F(SortAllAreasTest, AListingTheHostReplacesWhileTheBatchRunsIsSortedAnew) {
  host.WriteAreas({{"First", "C:\\A\\"}, {"Second", "C:\\B\\"}});
  host.WriteConfs({0, 0});
  host.WriteListing("C:\\A\\SFFILES.BBS", {}, {kOld, kNew});
  host.WriteListing("C:\\B\\SFFILES.BBS", {}, {kNew, kMid});
  LoadAreaTable();
  // As soon as both new listings are written, before either is in place.
  long first_flush = FirstFlushOfTheBatch({"C:\\A\\SFFILES.BBS", "C:\\B\\SFFILES.BBS"});
  ASSERT_GT(first_flush, 0);

  g_replaced = host.HostPath("C:\\A\\SFFILES.BBS");
  file_faults::HookNth(first_flush, HostReplacesTheListing);
  SortAllAreas();
  file_faults::Reset();
  EXPECT_EQ(host.ReadFile("C:\\A\\SFFILES.BBS"), kMid + "\r\n" + kOther + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\A\\SFFILES.BAK"), kOther + "\r\n" + kMid + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\B\\SFFILES.BBS"), kMid + "\r\n" + kNew + "\r\n");
}

// Names spelled on the host otherwise than in SFFAREA.DAT are found without
// regard to case, as everywhere; the backup takes the listing's directory.
TEST_F(SortAllAreasTest, AListingSpelledOtherwiseOnTheHostIsSortedWhereItIs) {
  host.WriteAreas({{"Lower", "C:\\UPLOADS\\NEW\\"}, {"Upper", "C:\\UPLOADS\\OLD\\"}});
  host.WriteConfs({0, 0});
  host.WriteFile(host.root() + "/drive_c/uploads/new/sffiles.bbs", Listing(""));
  host.WriteFile(host.root() + "/drive_c/uploads/OLD/SFFILES.BBS", Listing(""));
  LoadAreaTable();
  SortAllAreas();
  const std::string sorted = kMid + "\r\n" + kNew + "\r\n" + kOld + "\r\n";
  EXPECT_EQ(host.ReadFile(host.root() + "/drive_c/uploads/new/sffiles.bbs"), sorted);
  EXPECT_EQ(host.ReadFile(host.root() + "/drive_c/uploads/new/SFFILES.BAK"), Listing(""));
  EXPECT_EQ(host.ReadFile(host.root() + "/drive_c/uploads/OLD/SFFILES.BBS"), sorted);
  EXPECT_EQ(host.ReadFile(host.root() + "/drive_c/uploads/OLD/SFFILES.BAK"), Listing(""));
}
