// Two ORVANTO processes never rewrite in one directory at the same time:
// while another holds the directory's lock, a save and the batch sort write
// nothing there and say so, and within one process the lock is shared.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "areas/sort_all_areas.h"
#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "listing/listing_save.h"
#include "platform/durable/directory_lock.h"
#include "records/area_table.h"
#include "support/host_builder.h"
#include "support/lock_holder.h"

namespace {

const std::string kA = EntryLine("A.ZIP", 512, "05-17-96", "First");
const std::string kB = EntryLine("B.ZIP", 1234, "05-18-96", "Second");

class RewriteLock : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.MakeDir("C:\\ONE");
    host.MakeDir("C:\\TWO");
    host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.Enter();
    setenv("ORVANTO_LOCK_WAIT_MS", "40", 1);
  }
  void TearDown() override { unsetenv("ORVANTO_LOCK_WAIT_MS"); }
  HostBuilder host;
};

TEST_F(RewriteLock, WithinOneProcessTheLockIsSharedAndOtherProcessesWait) {
  DirectoryLock first, second;
  ASSERT_TRUE(first.Acquire(host.HostPath("C:\\ONE\\"), 0));
  EXPECT_TRUE(second.Acquire(host.HostPath("C:\\ONE"), 0)) << "the same directory, shared";
  first.Release();
  EXPECT_TRUE(second.held());
  second.Release();
  LockHolder other(host.HostPath("C:\\ONE\\"));
  EXPECT_TRUE(other.holding());
  DirectoryLock mine;
  EXPECT_FALSE(mine.Acquire(host.HostPath("C:\\ONE\\"), 40));
  EXPECT_EQ(errno, EWOULDBLOCK);
}

TEST_F(RewriteLock, ASaveWritesNothingWhileAnotherProcessRewritesThere) {
  const std::string before = "Banner\r\n" + kB + "\r\n";
  host.WriteFile("C:\\ONE\\SFFILES.BBS", before);
  // Read as opening the area reads it, so the save knows what it holds.
  TextReader reader;
  ASSERT_EQ(reader.Open("C:\\ONE\\SFFILES.BBS"), DosCode());
  ListingTable read;
  bool too_many = false;
  ListingReadAs = ListingSource{reader.host_path(), {}};
  ListingTableLines lines(read);
  ASSERT_EQ(ReadListing(reader, lines, too_many, ListingReadAs.stamp), DosCode());
  ASSERT_EQ(reader.Close(), DosCode());
  Listing.Clear();
  Listing.Append(kA);
  ListingEmpty = false;
  {
    LockHolder other(host.HostPath("C:\\ONE\\"));
    ASSERT_TRUE(other.holding());
    EXPECT_EQ(SaveListing("C:\\ONE\\", 1, false), SaveResult::kBusy);
    EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), before);
    EXPECT_FALSE(host.Exists("C:\\ONE\\SFFILES.BAK"));
  }
  EXPECT_EQ(SaveListing("C:\\ONE\\", 1, false), SaveResult::kSaved);
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), "Banner\r\n" + kA + "\r\n");
  Listing.Clear();
}

TEST_F(RewriteLock, TheBatchSortPassesOverABusyDirectoryAndNamesIt) {
  const std::string unsorted = kB + "\r\n" + kA + "\r\n";
  host.WriteFile("C:\\ONE\\SFFILES.BBS", unsorted);
  host.WriteFile("C:\\TWO\\SFFILES.BBS", unsorted);
  LoadAreaTable();
  LockHolder other(host.HostPath("C:\\ONE\\"));
  ASSERT_TRUE(other.holding());
  std::vector<AreaSkip> skipped = SortAllAreas();
  EXPECT_EQ(SkippedAreasReport(skipped),
            "orvanto: area 1 skipped: C:\\ONE\\SFFILES.BBS is being rewritten by another ORVANTO\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), unsorted);
  EXPECT_EQ(host.ReadFile("C:\\TWO\\SFFILES.BBS"), kA + "\r\n" + kB + "\r\n");
  FreeAreaTable();
}

}  // namespace
