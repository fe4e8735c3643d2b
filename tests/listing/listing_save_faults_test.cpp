// Every file operation of a rewrite failing in turn, and the process killed
// at every step: the listing's name must always hold a complete listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "areas/sort_all_areas.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "platform/dos_errors.h"
#include "platform/seam/file_ops.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"
#include "support/host_builder.h"
#include "support/in_child.h"
#include "support/journal_state.h"

namespace {

const std::string kHeader = "Welcome to the uploads\r\n";
const std::vector<std::string> kOldEntries = {EntryLine("OLD1.ZIP", 512, "01-02-94", "one"),
                                              EntryLine("OLD2.ZIP", 1234, "01-03-94", "two")};
const std::vector<std::string> kNewEntries = {EntryLine("NEW1.ZIP", 9999, "07-03-96", "new"),
                                              EntryLine("NEW2.ZIP", 42000, "07-04-96", "newer"),
                                              EntryLine("NEW3.ZIP", 1, "07-05-96", "newest")};

std::string FileOf(const std::vector<std::string>& entries) {
  std::string s = kHeader;
  for (const std::string& e : entries) s += e + "\r\n";
  return s;
}

void Fill(const std::vector<std::string>& entries) {
  Listing.Clear();
  for (const std::string& e : entries) Listing.Append(e);
  ListingEmpty = false;
}

std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name != "SFFILES.BBS" && name != "SFFILES.BAK") names.push_back(name);
  }
  return names;
}

// Failures a rewrite goes on after: a file system without links (the
// backup is a copy), a change of owner the system refuses (the file stays
// ours) and a lease that cannot be had (the old file is watched for a
// grace period instead).
bool Survivable(FileOp op, int err) {
  return (err == EPERM && (op == FileOp::kLink || op == FileOp::kOwn)) || op == FileOp::kLease;
}

int ExpectedCode(FileOp op, int err) {
  switch (op) {
    case FileOp::kWrite:
    case FileOp::kFlush:
    case FileOp::kClose:
      return ExitStatus(dos_error::kWriteFailure);
    default:
      return ExitStatus(DosErrorFromErrno(err));
  }
}

class SaveFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.Enter();
    dir = host.HostPath("C:\\FILES");
  }
  void Reset(bool with_backup) {
    host.Remove("C:\\FILES");
    host.WriteFile("C:\\FILES\\SFFILES.BBS", FileOf(kOldEntries));
    if (with_backup) host.WriteFile("C:\\FILES\\SFFILES.BAK", "an older backup\r\n");
    SettleTimes({dir});
    StartWithoutJournal();
  }
  // The operations of one successful run of save.
  std::vector<FileOp> Trace(const std::function<void()>& save, bool with_backup) {
    Reset(with_backup);
    std::vector<FileOp> trace;
    file_faults::Reset();
    file_faults::Trace(&trace);
    save();
    file_faults::Reset();
    return trace;
  }
  void CheckEveryFault(const std::function<void()>& save, bool with_backup) {
    std::vector<FileOp> trace = Trace(save, with_backup);
    ASSERT_GE(trace.size(), 8u);
    for (int err : {EACCES, EMFILE, EIO, EPERM}) {
      for (std::size_t n = 1; n <= trace.size(); ++n) {
        Reset(with_backup);
        int code = InChild([&] {
          file_faults::FailNth(static_cast<long>(n), Errno(err));
          save();
        });
        std::string listing = host.ReadFile("C:\\FILES\\SFFILES.BBS");
        SCOPED_TRACE("operation " + std::to_string(n) + " of " + std::to_string(trace.size()) +
                     ", errno " + std::to_string(err));
        // A file system without links is no failure: the backup is a copy.
        if (err == EPERM && trace[n - 1] == FileOp::kLink) {
          EXPECT_EQ(code, 0);
        }
        if (code == 0) {
          // Only a refused link (the backup is then a copy), a refused
          // change of owner or a lease that cannot be had is survived.
          EXPECT_TRUE(Survivable(trace[n - 1], err));
          EXPECT_EQ(listing, FileOf(kNewEntries));
          EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), FileOf(kOldEntries));
        } else {
          EXPECT_EQ(code, ExpectedCode(trace[n - 1], err));
          EXPECT_TRUE(listing == FileOf(kOldEntries) || listing == FileOf(kNewEntries)) << listing;
        }
        EXPECT_TRUE(Leftovers(dir).empty()) << Leftovers(dir)[0];
      }
    }
  }
  HostBuilder host;
  std::string dir;
};

void SaveNewEntries() {
  Fill(kNewEntries);
  SaveListing("C:\\FILES\\", 1, false);
}

void BatchSortOneArea() { SortAreaListing(0); }

}  // namespace

TEST_F(SaveFaults, EveryFailingOperationOfASaveLeavesACompleteListing) {
  CheckEveryFault(SaveNewEntries, false);
  CheckEveryFault(SaveNewEntries, true);
}

TEST_F(SaveFaults, EveryFailingOperationOfTheBatchSortLeavesACompleteListing) {
  host.WriteAreas({{"Files", "C:\\FILES\\"}});
  LoadAreaTable();
  const std::string unsorted = FileOf({kOldEntries[1], kOldEntries[0]});
  std::vector<FileOp> trace = Trace(
      [&] {
        host.WriteFile("C:\\FILES\\SFFILES.BBS", unsorted);
        SettleTimes({dir});
        BatchSortOneArea();
      },
      true);
  for (std::size_t n = 1; n <= trace.size(); ++n) {
    Reset(true);
    host.WriteFile("C:\\FILES\\SFFILES.BBS", unsorted);
    SettleTimes({dir});
    int code = InChild([&] {
      file_faults::FailNth(static_cast<long>(n), Errno(EACCES));
      BatchSortOneArea();
    });
    SCOPED_TRACE("operation " + std::to_string(n));
    std::string listing = host.ReadFile("C:\\FILES\\SFFILES.BBS");
    EXPECT_TRUE(listing == unsorted || listing == FileOf(kOldEntries)) << listing;
    if (code != 0) {
      EXPECT_EQ(code, ExpectedCode(trace[n - 1], EACCES));
    } else {
      EXPECT_EQ(listing, FileOf(kOldEntries));
    }
    EXPECT_TRUE(Leftovers(dir).empty());
  }
}

// Three areas, one for each sort kind, each starting from the same unsorted
// listing; a good run sorts each its own way.
struct ThreeAreaBatch {
  static constexpr const char* kDirs[] = {"C:\\FILES\\", "C:\\TWO\\", "C:\\THREE\\"};
  explicit ThreeAreaBatch(HostBuilder& host) : host(host) {
    host.WriteAreas({{"Files", kDirs[0]}, {"Two", kDirs[1]}, {"Three", kDirs[2]}});
    host.WriteConfs({0, 1, 2});
    LoadAreaTable();
  }
  // Only the unsorted listings in the three directories.
  void Reset() {
    for (const char* dir : kDirs) {
      host.Remove(dir);
      host.WriteFile(std::string(dir) + "SFFILES.BBS", unsorted);
    }
    std::vector<std::string> dirs;
    for (const char* dir : kDirs) dirs.push_back(host.HostPath(dir));
    SettleTimes(dirs);
    StartWithoutJournal();
  }
  // The file operations of an undisturbed run.
  std::vector<FileOp> TraceOfAGoodRun() {
    Reset();
    std::vector<FileOp> trace;
    file_faults::Reset();
    file_faults::Trace(&trace);
    SortAllAreas();
    file_faults::Reset();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(ListingOf(i), sorted[i]);
    return trace;
  }

  std::string ListingOf(int area) const {
    return host.ReadFile(std::string(kDirs[area]) + "SFFILES.BBS");
  }
  // Old or new, never anything else.
  bool Complete(int area, const std::string& listing) const {
    return listing == unsorted || listing == sorted[area];
  }

  HostBuilder& host;
  const std::string unsorted = FileOf({kNewEntries[1], kNewEntries[2], kNewEntries[0]});
  const std::string sorted[3] = {FileOf({kNewEntries[0], kNewEntries[1], kNewEntries[2]}),
                                 FileOf({kNewEntries[0], kNewEntries[1], kNewEntries[2]}),
                                 FileOf({kNewEntries[2], kNewEntries[0], kNewEntries[1]})};
};

TEST_F(SaveFaults, EveryFailingOperationOfABatchOfAreasLeavesCompleteListings) {
  ThreeAreaBatch batch(host);
  std::vector<FileOp> trace = batch.TraceOfAGoodRun();
  for (std::size_t n = 1; n <= trace.size(); ++n) {
    batch.Reset();
    int code = InChild([&] {
      file_faults::FailNth(static_cast<long>(n), Errno(EACCES));
      SortAllAreas();
    });
    SCOPED_TRACE("operation " + std::to_string(n) + " of " + std::to_string(trace.size()));
    if (code != 0) {
      EXPECT_EQ(code, ExpectedCode(trace[n - 1], EACCES));
    }
    for (int i = 0; i < 3; ++i) {
      std::string listing = batch.ListingOf(i);
      EXPECT_TRUE(batch.Complete(i, listing)) << ThreeAreaBatch::kDirs[i] << "\n" << listing;
      if (code == 0) {
        EXPECT_EQ(listing, batch.sorted[i]);
      }
      EXPECT_TRUE(Leftovers(host.HostPath(ThreeAreaBatch::kDirs[i])).empty()) << i;
    }
  }
}

TEST_F(SaveFaults, KilledAtEveryStepOfABatchEveryListingIsComplete) {
  ThreeAreaBatch batch(host);
  std::vector<FileOp> trace = batch.TraceOfAGoodRun();
  for (std::size_t n = 1; n <= trace.size(); ++n) {
    batch.Reset();
    int code = InChild([&] {
      file_faults::HookNth(static_cast<long>(n), [] { raise(SIGKILL); });
      SortAllAreas();
    });
    SCOPED_TRACE("operation " + std::to_string(n) + " of " + std::to_string(trace.size()));
    EXPECT_EQ(code, 128 + SIGKILL);
    for (int i = 0; i < 3; ++i) {
      std::string listing = batch.ListingOf(i);
      EXPECT_TRUE(batch.Complete(i, listing)) << ThreeAreaBatch::kDirs[i] << "\n" << listing;
    }
    // The next run finishes the work and clears what the kill left.
    SortAllAreas();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(batch.ListingOf(i), batch.sorted[i]);
      EXPECT_TRUE(Leftovers(host.HostPath(ThreeAreaBatch::kDirs[i])).empty()) << i;
    }
  }
}

TEST_F(SaveFaults, KilledAtEveryStepOfRepeatedSavesTheListingIsComplete) {
  Reset(true);
  int kills = 0;
  for (long n = 1; n <= 200; ++n) {
    int status = InChild([&] {
      file_faults::HookNth(n, [] { raise(SIGKILL); });
      for (int i = 0;; ++i) {
        Fill(i % 2 ? kOldEntries : kNewEntries);
        SaveListing("C:\\FILES\\", 1, false);
        if (i % 3 == 2) AppendEntryLine("C:\\FILES\\", kNewEntries[0]);
        if (i % 3 == 2) {
          Fill(kNewEntries);
          SaveListing("C:\\FILES\\", 1, false);
        }
      }
    });
    ASSERT_EQ(status, 128 + SIGKILL) << n;
    ++kills;
    std::string listing = host.ReadFile("C:\\FILES\\SFFILES.BBS");
    std::vector<std::string> appended = kNewEntries;
    appended.push_back(kNewEntries[0]);
    std::vector<std::string> old_appended = kOldEntries;
    old_appended.push_back(kNewEntries[0]);
    EXPECT_TRUE(listing == FileOf(kOldEntries) || listing == FileOf(kNewEntries) ||
                listing == FileOf(appended) || listing == FileOf(old_appended))
        << "killed at operation " << n << ":\n" << listing;
  }
  EXPECT_EQ(kills, 200);
  // What a kill leaves behind is cleared by the next save.
  std::string before = host.ReadFile("C:\\FILES\\SFFILES.BBS");
  Fill(kOldEntries);
  SaveListing("C:\\FILES\\", 1, false);
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BBS"), FileOf(kOldEntries));
  EXPECT_EQ(host.ReadFile("C:\\FILES\\SFFILES.BAK"), before);
  EXPECT_TRUE(Leftovers(dir).empty());
}
