// The host rewriting a listing at every step of ORVANTO's rewrite of it:
// by a new file renamed over it, in place, or through a descriptor it
// opened earlier. The host's version is never lost; batch work sorts it
// or leaves it as the host left it, and a save keeps it as the backup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "areas/sort_all_areas.h"
#include "cli/command_line.h"
#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "listing/listing_save.h"
#include "platform/dos/dos_file.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/writer_watch.h"
#include "records/area_table.h"
#include "support/host_builder.h"
#include "support/in_child.h"
#include "support/journal_state.h"

namespace {

const std::string kA = EntryLine("AAA.ZIP", 300, "01-01-95", "First by name");
const std::string kB = EntryLine("BBB.ZIP", 100, "01-01-97", "Second by name");
const std::string kC = EntryLine("CCC.ZIP", 200, "01-01-96", "Third by name");
const std::string kY = EntryLine("YAK.ZIP", 7, "02-02-02", "The host's upload");
const std::string kZ = EntryLine("ZED.ZIP", 9, "03-03-03", "The host's other upload");

const std::string kRead = "Banner\r\n" + kC + "\r\n" + kA + "\r\n" + kB + "\r\n";
const std::string kReadSorted = "Banner\r\n" + kA + "\r\n" + kB + "\r\n" + kC + "\r\n";
// What the host writes, and the same sorted by name.
const std::string kHost = "Host banner\r\n" + kZ + "\r\n" + kB + "\r\n" + kY + "\r\n";
const std::string kHostSorted = "Host banner\r\n" + kB + "\r\n" + kY + "\r\n" + kZ + "\r\n";

// The listing the host rewrites (its host path), and a descriptor the
// host holds open on it.
std::string g_listing;
int g_held = -1;
long g_later = 0;
int g_version = 0;

void WriteAllTo(int fd, const std::string& bytes) {
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
}

// Opens the listing for writing as another process would, except that a
// lease ORVANTO holds on it answers at once (a real opener waits until
// ORVANTO lets go, which ORVANTO does at its next look): -1 then, and the
// hook is tried again at the next operation.
int OpenForWriting(int flags, void (*again)()) {
  int fd = open(g_listing.c_str(), O_WRONLY | O_NONBLOCK | flags);
  if (fd < 0 && errno == EWOULDBLOCK) file_faults::HookNth(1, again);
  return fd;
}

// The host's rewrite by a new file renamed over the listing.
void HostRenamesOver() {
  const std::string fresh = g_listing + ".host";
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  WriteAllTo(fd, kHost);
  close(fd);
  ASSERT_EQ(rename(fresh.c_str(), g_listing.c_str()), 0);
}

// The host's rewrite in place.
void HostRewritesInPlace() {
  int fd = OpenForWriting(O_TRUNC, HostRewritesInPlace);
  if (fd < 0) return;
  WriteAllTo(fd, kHost);
  close(fd);
}

void FinishHeldRewrite() {
  if (g_held < 0) return;
  ASSERT_EQ(ftruncate(g_held, 0), 0);
  WriteAllTo(g_held, kHost);
  close(g_held);
  g_held = -1;
}

// The host opens the listing now and rewrites it through that descriptor
// g_later operations on.
void HostOpensToRewriteLater() {
  g_held = OpenForWriting(0, HostOpensToRewriteLater);
  if (g_held >= 0) file_faults::HookNth(g_later, FinishHeldRewrite);
}

// A host that rewrites the listing in place each time, each time
// otherwise.
void HostKeepsRewriting() {
  int fd = open(g_listing.c_str(), O_WRONLY | O_NONBLOCK | O_TRUNC);
  if (fd < 0) return;
  const std::string version =
      "Host banner " + std::to_string(++g_version) + "\r\n" + kZ + "\r\n" + kY + "\r\n";
  WriteAllTo(fd, version);
  close(fd);
}

struct HostWrite {
  const char* what;
  void (*hook)();
  long later;   // for HostOpensToRewriteLater
  bool leases;  // whether ORVANTO may take leases on the old file
};
const HostWrite kHostWrites[] = {
    {"a new file renamed over it", HostRenamesOver, 0, true},
    {"rewritten in place", HostRewritesInPlace, 0, true},
    {"rewritten through a descriptor held 1 operation", HostOpensToRewriteLater, 1, true},
    {"rewritten through a descriptor held 4 operations", HostOpensToRewriteLater, 4, true},
    {"rewritten in place, no leases", HostRewritesInPlace, 0, false},
    {"rewritten through a descriptor held 2 operations, no leases", HostOpensToRewriteLater, 2,
     false},
};

std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name != "SFFILES.BBS" && name != "SFFILES.BAK") names.push_back(name);
  }
  return names;
}

// `orvanto --sort 1` run from the command line in this process, its
// output (and with quiet its errors too) dropped: its exit status.
int SortAreaOne(bool quiet) {
  char arg0[] = "orvanto", arg1[] = "--sort", arg2[] = "1";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  if (quiet) dup2(null, 2);
  return RunCommandLine(3, argv).status;
}

class HostRewriteRace : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.WriteAreas({{"Uploads", "C:\\UP\\"}});
    host.WriteConfs({0});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.Enter();
    g_listing = host.HostPath("C:\\UP\\SFFILES.BBS");
    dir = host.HostPath("C:\\UP\\");
  }
  void TearDown() override {
    file_faults::Reset();
    UseWriterLeases(true);
    if (g_held >= 0) close(g_held);
    g_held = -1;
  }
  // The listing as ORVANTO finds it, with times that tell every later
  // write, so that each run takes the same steps.
  void Reset() {
    host.Remove("C:\\UP\\");
    host.WriteFile("C:\\UP\\SFFILES.BBS", kRead);
    SettleTimes({dir});
    StartWithoutJournal();
  }
  // The number of file operations of an undisturbed run of work.
  long OperationsOf(const std::function<void()>& work) {
    Reset();
    file_faults::FailNth(0, Errno());
    work();
    const long n = file_faults::Count();
    file_faults::Reset();
    return n;
  }
  // What the host wrote is in the listing, sorted or as the host left it;
  // the run leaves no hidden file behind.
  void ExpectTheHostsVersionKept(const HostWrite& write, long n) {
    SCOPED_TRACE(std::string(write.what) + ", operation " + std::to_string(n));
    // A descriptor the host still holds once the run is over writes to
    // the file it opened, which may be the old one by then.
    const bool outlived = g_held >= 0;
    FinishHeldRewrite();
    const std::string listing = host.ReadFile("C:\\UP\\SFFILES.BBS");
    const std::string backup = host.Exists("C:\\UP\\SFFILES.BAK") ? host.ReadFile("C:\\UP\\SFFILES.BAK") : "";
    if (outlived) {
      EXPECT_TRUE(listing == kHost || listing == kHostSorted || backup == kHost)
          << listing << "--\n" << backup;
    } else {
      EXPECT_TRUE(listing == kHost || listing == kHostSorted) << listing << "--\n" << backup;
    }
    EXPECT_TRUE(backup == "" || backup == kRead || backup == kHost) << backup;
    EXPECT_TRUE(Leftovers(dir).empty()) << Leftovers(dir)[0];
  }
  HostBuilder host;
  std::string dir;
};

}  // namespace

TEST_F(HostRewriteRace, TheBatchSortNeverReplacesWhatTheHostRewroteAtAnyStep) {
  LoadAreaTable();
  const long ops = OperationsOf([] { SortAllAreas(); });
  ASSERT_GT(ops, 10);
  for (const HostWrite& write : kHostWrites) {
    for (long n = 1; n <= ops; ++n) {
      Reset();
      UseWriterLeases(write.leases);
      g_later = write.later;
      file_faults::HookNth(n, write.hook);
      const std::vector<AreaSkip> skipped = SortAllAreas();
      file_faults::Reset();
      UseWriterLeases(true);
      EXPECT_TRUE(skipped.empty()) << write.what << " " << n << ": "
                                   << SkippedAreasReport(skipped);
      ExpectTheHostsVersionKept(write, n);
    }
  }
}

TEST_F(HostRewriteRace, TheSortCommandNeverReplacesWhatTheHostRewroteAtAnyStep) {
  auto sort = [] { return SortAreaOne(false); };
  // The operations of an undisturbed run, counted where it runs.
  Reset();
  const int counted = InChild([&] {
    file_faults::FailNth(0, Errno());
    if (sort() != 0) _exit(0);
    _exit(static_cast<int>(std::min(file_faults::Count(), 255L)));
  });
  ASSERT_GT(counted, 10);
  ASSERT_LT(counted, 255);
  for (const HostWrite& write : kHostWrites) {
    for (long n = 1; n <= counted; ++n) {
      Reset();
      const int status = InChild([&] {
        UseWriterLeases(write.leases);
        g_later = write.later;
        file_faults::HookNth(n, write.hook);
        const int status = sort();
        // A descriptor the host still holds is written through before the
        // child ends, as it would be by the host.
        FinishHeldRewrite();
        _exit(status);
      });
      EXPECT_EQ(status, 0) << write.what << " " << n;
      ExpectTheHostsVersionKept(write, n);
    }
  }
}

TEST_F(HostRewriteRace, ASaveKeepsWhatTheHostRewroteAtAnyStepAsTheBackup) {
  auto open_area = [] {
    TextReader reader;
    ASSERT_EQ(reader.Open("C:\\UP\\SFFILES.BBS"), DosCode());
    ListingTable read;
    bool too_many = false;
    ListingReadAs = ListingSource{reader.host_path(), {}};
    ListingTableLines lines(read);
    ASSERT_EQ(ReadListing(reader, lines, too_many, ListingReadAs.stamp), DosCode());
    ASSERT_EQ(reader.Close(), DosCode());
    Listing.Clear();
    for (const std::string& e : {kA, kB, kC}) Listing.Append(e);
    ListingEmpty = false;
  };
  SaveResult result = SaveResult::kSaved;
  Reset();
  open_area();
  file_faults::FailNth(0, Errno());
  ASSERT_EQ(SaveListing("C:\\UP\\", 1, false), SaveResult::kSaved);
  const long ops = file_faults::Count();
  file_faults::Reset();
  ASSERT_GT(ops, 10);
  for (const HostWrite& write : kHostWrites) {
    for (long n = 1; n <= ops; ++n) {
      SCOPED_TRACE(std::string(write.what) + ", operation " + std::to_string(n));
      Reset();
      open_area();
      UseWriterLeases(write.leases);
      g_later = write.later;
      file_faults::HookNth(n, write.hook);
      result = SaveListing("C:\\UP\\", 1, false);
      file_faults::Reset();
      UseWriterLeases(true);
      const bool outlived = g_held >= 0;
      FinishHeldRewrite();
      const std::string listing = host.ReadFile("C:\\UP\\SFFILES.BBS");
      const std::string backup = host.ReadFile("C:\\UP\\SFFILES.BAK");
      // The operator's entries (under the header the file has as it is
      // saved), with the host's version as the backup and the operator
      // told; or the host's, written after the save.
      const std::string entries = kA + "\r\n" + kB + "\r\n" + kC + "\r\n";
      if (listing.ends_with(entries)) {
        EXPECT_TRUE(listing == kReadSorted || listing == "Host banner\r\n" + entries) << listing;
        EXPECT_EQ(backup, kHost);
        if (!outlived) EXPECT_EQ(result, SaveResult::kSavedOverAnotherVersion);
      } else {
        EXPECT_EQ(listing, kHost);
      }
      EXPECT_TRUE(Leftovers(dir).empty()) << Leftovers(dir)[0];
    }
  }
}

TEST_F(HostRewriteRace, AListingTheHostRewritesEachTimeIsLeftAsTheHostLeftItAndNamed) {
  // The host rewrites at each flush of a new listing: the journal's own
  // flush would make it rewrite twice a round.
  JournalOff journal_off;
  LoadAreaTable();
  Reset();
  g_version = 0;
  // The host rewrites it each time a new listing is forced to disk.
  file_faults::HookEvery(FileOp::kFlush, HostKeepsRewriting);
  const std::vector<AreaSkip> skipped = SortAllAreas();
  file_faults::Reset();
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(SkippedAreasReport(skipped),
            "orvanto: area 1 skipped: C:\\UP\\SFFILES.BBS was rewritten by another program each "
            "time it was read; left as it was\n");
  EXPECT_EQ(host.ReadFile("C:\\UP\\SFFILES.BBS"),
            "Host banner " + std::to_string(g_version) + "\r\n" + kZ + "\r\n" + kY + "\r\n");
  EXPECT_EQ(g_version, kRewriteRounds);

  // The command line says the same and ends with 1.
  Reset();
  const int status = InChild([] {
    g_version = 100;
    file_faults::HookEvery(FileOp::kFlush, HostKeepsRewriting);
    char arg0[] = "orvanto", arg1[] = "--sort", arg2[] = "1";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    _exit(RunCommandLine(3, argv).status);
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(host.ReadFile("C:\\UP\\SFFILES.BBS"),
            "Host banner " + std::to_string(100 + kRewriteRounds) + "\r\n" + kZ + "\r\n" + kY +
                "\r\n");
}

namespace {

// The host rewrites the listing, and from then on no name in the folder
// can be changed (a disk that turned read-only, say).
void NoRenameWorksOnceTheHostWrote() {
  file_faults::FailEvery(FileOp::kRename, Errno(EIO));
  // Told to the test, which runs this in a child.
  int fd = open((g_listing + ".wrote").c_str(), O_WRONLY | O_CREAT, 0644);
  close(fd);
}
void HostRewritesThenNoRenameWorks() {
  int fd = OpenForWriting(O_TRUNC, HostRewritesThenNoRenameWorks);
  if (fd < 0) return;
  WriteAllTo(fd, kHost);
  close(fd);
  NoRenameWorksOnceTheHostWrote();
}
void HostReplacesThenNoRenameWorks() {
  HostRenamesOver();
  NoRenameWorksOnceTheHostWrote();
}

}  // namespace

// A rewrite stopped because names can no longer be changed, after the host
// rewrote the listing: whatever name the host's version is left under, it
// is still there after the stop.
TEST_F(HostRewriteRace, TheHostsVersionOutlivesAStopWhereNoNameCanBeChanged) {
  auto sort = [] { return SortAreaOne(true); };
  Reset();
  const int counted = InChild([&] {
    file_faults::FailNth(0, Errno());
    if (sort() != 0) _exit(0);
    _exit(static_cast<int>(std::min(file_faults::Count(), 255L)));
  });
  ASSERT_GT(counted, 10);
  ASSERT_LT(counted, 255);
  for (void (*hook)() : {HostRewritesThenNoRenameWorks, HostReplacesThenNoRenameWorks}) {
    for (long n = 1; n <= counted; ++n) {
      Reset();
      InChild([&] {
        file_faults::HookNth(n, hook);
        _exit(sort());
      });
      file_faults::Reset();
      if (!std::filesystem::exists(g_listing + ".wrote")) continue;  // ended before the host wrote
      bool kept = false;
      std::string seen;
      for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string bytes = host.ReadFile(e.path().string());
        kept = kept || bytes == kHost || bytes == kHostSorted;
        seen += e.path().string() + ": " + bytes + "\n";
      }
      EXPECT_TRUE(kept) << "operation " << n << "\n" << seen;
    }
  }
}
