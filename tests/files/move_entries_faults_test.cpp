// Moves that cannot finish: a destination that cannot take the whole file,
// and the process killed at every file operation of a move. Whatever
// happens, each file is complete in its source, its target or both, and
// every listing is whole.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "areas/area_selector.h"
#include "files/file_list.h"
#include "listing/listing.h"
#include "platform/seam/file_ops.h"
#include "support/file_commands_harness.h"
#include "support/journal_state.h"
#include "support/in_child.h"

namespace {

class MoveFaultsTest : public FileCommandsHarness {
 protected:
  // Area 1 on C:, area 2 on C: as well, or on D: on another file system.
  bool Areas(bool other_drive) {
    host.MapDrive('C');
    if (other_drive && !MapOtherFileSystem('D')) return false;
    target_ = other_drive ? "D:\\A2\\" : AreaDir(2);
    host.MakeDir(AreaDir(1));
    host.MakeDir(target_);
    host.WriteAreas({{"Area 1", AreaDir(1)}, {"Area 2", target_}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    return true;
  }
  // A file of size bytes whose every block differs.
  static std::string Big(const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + name[0]) >> 3);
    return bytes;
  }
  std::vector<std::string> VisibleNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(host.HostPath(dir).c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string target_;
};

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit now = old_;
    now.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_;
  sighandler_t old_handler_;
};

TEST_F(MoveFaultsTest, AFullDestinationLosesNothingAndSaysSo) {
  if (!Areas(true)) GTEST_SKIP() << "no second file system";
  const std::string big = Big("BIG.ZIP", 3 << 20);
  host.WriteFile(AreaDir(1) + "BIG.ZIP", big);
  host.WriteFile(AreaDir(1) + "MORE.ZIP", big);
  host.WriteListing(ListingOf(1), {"Banner"},
                    {EntryLine("BIG.ZIP", big.size(), "01-01-96", "big"),
                     EntryLine("MORE.ZIP", big.size(), "01-01-96", "more")});
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectNotice("D:\\A2\\BIG.ZIP", "Disk Full - Aborting");
  ExpectTop({"BIG.ZIP", "MORE.ZIP"});
  keys.AddCheck([this] {
    EXPECT_EQ(VisibleNames("D:\\A2"), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_empty(host.HostPath("D:\\A2"))) << "no partial copy";
  });
  // Under ALT-M too the entry of a file that is there stays with it.
  keys.AddExtended(scan::kDown);
  keys.AddChar(' ');
  keys.AddExtended(scan::kAltM);
  ChooseArea(2, 2);
  ExpectNotice("D:\\A2\\MORE.ZIP", "Disk Full - Aborting");
  ExpectNotice("Error Moving MORE.ZIP", "Kept In This Area");
  ExpectPage({"BIG.ZIP", "MORE.ZIP"});
  {
    FileSizeLimit limit(1 << 20);
    EXPECT_EQ(Run(), kScriptEnded);
  }
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "BIG.ZIP"), big);
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "MORE.ZIP"), big);
  EXPECT_EQ(VisibleNames("D:\\A2"), std::vector<std::string>{});
  EXPECT_EQ(VisibleNames(AreaDir(1)), (std::vector<std::string>{"BIG.ZIP", "MORE.ZIP", "SFFILES.BBS"}));
}

// Every file operation of a move by copy failing in turn: the move is
// refused with a notice or the program stops, and either way the file is
// whole in the source or the target and no partial copy is left.
TEST_F(MoveFaultsTest, EachFailingStepOfACopyLeavesNoPartialFile) {
  if (!Areas(true)) GTEST_SKIP() << "no second file system";
  const std::string big = Big("BIG.ZIP", 3 << 20);
  auto reset = [&] {
    host.Remove(AreaDir(1));
    host.Remove(target_);
    host.MakeDir(target_);
    host.WriteFile(AreaDir(1) + "BIG.ZIP", big);
    host.WriteListing(ListingOf(1), {"Banner"}, {EntryLine("BIG.ZIP", big.size(), "01-01-96", "b")});
  };
  auto script = [&](long n) {
    // Each run is a fresh start of the program.
    RememberedArea = 0;
    TaggedCount = 0;
    Listing.Clear();
    ListingEmpty = false;
    keys = HeadlessBackend();
    OpenArea(1);
    keys.AddCheck([n] { file_faults::FailNth(n, Errno(EIO)); });
    keys.AddChar('m');
    ChooseArea(2);
    keys.AddChar(' ');  // closes a notice, when there is one
  };
  reset();
  script(0);
  ASSERT_EQ(Run(), kScriptEnded);
  long operations = file_faults::Count();
  file_faults::Reset();
  ASSERT_TRUE(host.Exists("D:\\A2\\BIG.ZIP"));
  int stops = 0;
  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n));
    reset();
    script(n);
    int code = Run();
    file_faults::Reset();
    if (code != kScriptEnded) ++stops;
    bool in_source = host.Exists(AreaDir(1) + "BIG.ZIP");
    bool in_target = host.Exists("D:\\A2\\BIG.ZIP");
    EXPECT_TRUE(in_source || in_target);
    if (in_source) EXPECT_TRUE(host.ReadFile(AreaDir(1) + "BIG.ZIP") == big);
    if (in_target) EXPECT_TRUE(host.ReadFile("D:\\A2\\BIG.ZIP") == big);
    for (const auto& e : std::filesystem::directory_iterator(host.HostPath("D:\\A2")))
      EXPECT_TRUE(e.path().filename() == "BIG.ZIP" || e.path().filename() == "SFFILES.BBS")
          << e.path();
  }
  EXPECT_GT(stops, 0);
}

// The target's listing cannot take the moved file's line once the file is
// in place (full, or its line not forced to disk): the move is undone
// before the source is touched, the entry stays, and the program goes on.
class UnlistedMoveTest : public MoveFaultsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnlistedMoveTest, ATargetListingThatCannotTakeTheLineUndoesTheMove) {
  if (!Areas(GetParam())) GTEST_SKIP() << "no second file system";
  struct Case {
    bool tagged;  // ALT-M of both (the second fails), or M of the first
    FileOp op;    // the target listing's last operation of this kind fails
    int err;
    const char* notice;
  } cases[] = {
      {false, FileOp::kWrite, ENOSPC, "Disk Full - Move Undone"},
      {false, FileOp::kFlush, EIO, "SFFILES Not Updated - Move Undone"},
      {true, FileOp::kWrite, EDQUOT, "Disk Full - Move Undone"},
      {true, FileOp::kFlush, EIO, "SFFILES Not Updated - Move Undone"},
  };
  const std::string target_listing = "Target\r\n" + LineFor("OLD.ZIP") + "\r\n";
  // The listing's last write is found by its place in a good run's trace,
  // which the journal's own writes after it would take.
  JournalOff journal_off;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tagged ? "ALT-M " : "M ") + c.notice);
    const std::string kept = c.tagged ? "TWO.ZIP" : "ONE.ZIP";
    const std::string moved = c.tagged ? "ONE.ZIP" : "TWO.ZIP";
    auto script = [&](const std::function<void()>& at_key) {
      RememberedArea = 0;
      TaggedCount = 0;
      Listing.Clear();
      ListingEmpty = false;
      keys = HeadlessBackend();
      host.Remove(AreaDir(1));
      host.Remove(target_);
      host.MakeDir(target_);
      WriteEntries(1, {"ONE.ZIP", "TWO.ZIP"});
      host.WriteFile(target_ + "SFFILES.BBS", target_listing);
      OpenArea(1);
      if (c.tagged) keys.AddExtended(scan::kAltT);
      keys.AddCheck(at_key);
      if (c.tagged)
        keys.AddExtended(scan::kAltM);
      else
        keys.AddChar('m');
      ChooseArea(2);
    };
    // Which operation to fail: the listing's last of its kind in a good run.
    std::vector<FileOp> trace;
    script([&] {
      file_faults::FailNth(0, Errno());
      file_faults::Trace(&trace);
    });
    keys.AddCheck([] { file_faults::Trace(nullptr); });
    ASSERT_EQ(Run(), kScriptEnded);
    file_faults::Reset();
    long n = 0;
    for (std::size_t i = 0; i < trace.size(); ++i)
      if (trace[i] == c.op) n = static_cast<long>(i) + 1;
    ASSERT_GT(n, 0);

    script([&] { file_faults::FailNth(n, Errno(c.err)); });
    ExpectNotice(target_ + kept, c.notice);
    keys.AddCheck([] { file_faults::Reset(); });
    if (c.tagged) {
      ExpectPage({kept});
    } else {
      // The program goes on: the next move succeeds.
      ExpectPage({"ONE.ZIP", "TWO.ZIP"});
      keys.AddExtended(scan::kDown);
      keys.AddChar('m');
      ChooseArea(2, 2);
      ExpectPage({kept});
    }
    SaveAndLeave();
    EXPECT_EQ(Run(), kScriptEnded);
    file_faults::Reset();
    EXPECT_EQ(host.ReadFile(AreaDir(1) + kept), Content(kept));
    EXPECT_FALSE(host.Exists(AreaDir(1) + moved));
    EXPECT_EQ(host.ReadFile(target_ + moved), Content(moved));
    EXPECT_EQ(host.ReadFile(target_ + "SFFILES.BBS"), target_listing + LineFor(moved) + "\r\n");
    EXPECT_EQ(EntriesOf(ListingOf(1)), std::vector<std::string>{LineFor(kept)});
    std::vector<std::string> in_target;
    for (const auto& e : std::filesystem::directory_iterator(host.HostPath(target_)))
      in_target.push_back(e.path().filename().string());
    std::vector<std::string> expected = {moved, "SFFILES.BBS"};
    std::sort(in_target.begin(), in_target.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(in_target, expected) << "nothing else, no hidden copy";
  }
}

INSTANTIATE_TEST_SUITE_P(RenameAndCopy, UnlistedMoveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Copy" : "Rename"; });

// A move is undone by the names it took. Here the file's name is not
// spelled as DOS creates it, the target's listing cannot take the line
// (a directory stands in its place), and from the rename on the target's
// names cannot be read: the file goes back all the same, and its entry
// stays, rather than the program stopping with the file unlisted there.
TEST_F(MoveFaultsTest, AMoveIsUndoneWhereTheTargetCanNoLongerBeListed) {
  ASSERT_TRUE(Areas(false));
  auto script = [&](const std::function<void()>& at_key) {
    RememberedArea = 0;
    Listing.Clear();
    ListingEmpty = false;
    keys = HeadlessBackend();
    host.Remove(AreaDir(1));
    host.Remove(target_);
    host.MakeDir(target_ + "SFFILES.BBS");
    WriteEntries(1, {"one.zip"});
    OpenArea(1);
    keys.AddCheck(at_key);
    keys.AddChar('m');
    ChooseArea(2);
    ExpectNotice(target_ + "one.zip", "SFFILES Not Updated - Move Undone");
    keys.AddCheck([] { file_faults::Reset(); });
    ExpectPage({"one.zip"});
    SaveAndLeave();
  };
  // The operation that renames the file into the target, in a good run.
  std::vector<FileOp> trace;
  script([&] {
    file_faults::FailNth(0, Errno());
    file_faults::Trace(&trace);
  });
  ASSERT_EQ(Run(), kScriptEnded);
  file_faults::Reset();
  auto rename = std::find(trace.begin(), trace.end(), FileOp::kRename);
  ASSERT_NE(rename, trace.end());
  const long n = static_cast<long>(rename - trace.begin()) + 1;

  script([n] {
    file_faults::HookNth(n, [] { file_faults::FailEvery(FileOp::kRead, Errno(EIO)); });
  });
  EXPECT_EQ(Run(), kScriptEnded);
  file_faults::Reset();
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "one.zip"), Content("one.zip"));
  EXPECT_EQ(EntriesOf(ListingOf(1)), std::vector<std::string>{LineFor("one.zip")});
  EXPECT_EQ(VisibleNames(target_), std::vector<std::string>{"SFFILES.BBS"});
}

// The same for real: the target area lies on a small tmpfs with room for
// the copy but not for its line.
TEST_F(MoveFaultsTest, AFullFileSystemUnderTheTargetListingUndoesTheCopy) {
  host.MapDrive('C');
  const std::string mount_point = host.MapDrive('D');
  if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount_point};
  target_ = "D:\\A2\\";
  host.MakeDir(AreaDir(1));
  host.MakeDir(target_);
  host.WriteAreas({{"Area 1", AreaDir(1)}, {"Area 2", target_}});
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  WriteEntries(1, {"ONE.ZIP"});
  // A listing that fills its page: one more line needs another.
  std::string listing = "Target\r\n" + LineFor("OLD.ZIP") + "\r\n";
  listing += std::string(4096 - listing.size() - 2, '=') + "\r\n";
  host.WriteFile(target_ + "SFFILES.BBS", listing);
  // The rest filled, but for the one page the copy takes.
  {
    int fd = open((mount_point + "/FILL").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(4096, 'f');
    off_t size = 0;
    while (write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) size += 4096;
    ASSERT_GT(size, 0);
    ASSERT_EQ(ftruncate(fd, size - 4096), 0);
    close(fd);
  }
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(2);
  ExpectNotice("D:\\A2\\ONE.ZIP", "Disk Full - Move Undone");
  ExpectPage({"ONE.ZIP"});
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile(AreaDir(1) + "ONE.ZIP"), Content("ONE.ZIP"));
  EXPECT_EQ(EntriesOf(ListingOf(1)), std::vector<std::string>{LineFor("ONE.ZIP")});
  EXPECT_EQ(host.ReadFile(target_ + "SFFILES.BBS"), listing);
  std::vector<std::string> in_target;
  for (const auto& e : std::filesystem::directory_iterator(host.HostPath(target_)))
    in_target.push_back(e.path().filename().string());
  EXPECT_EQ(in_target, std::vector<std::string>{"SFFILES.BBS"}) << "no copy, hidden or not";
}

class MoveKillsTest : public MoveFaultsTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Kills a move of the tagged files (both, or the current one alone) at
  // every file operation from the key on, and checks what is left.
  void KillEveryStep(bool tagged) {
    if (!Areas(GetParam())) GTEST_SKIP() << "no second file system";
    const std::vector<std::string> names = {"ONE.ZIP", "TWO.ZIP"};
    const std::vector<std::string> moved =
        tagged ? names : std::vector<std::string>{names.front()};
    std::map<std::string, std::string> content;
    std::vector<std::string> lines;
    for (const std::string& n : names) {
      content[n] = Big(n, 3 << 20);
      lines.push_back(EntryLine(n, content[n].size(), "01-01-96", n));
    }
    const std::string target_header = "Target\r\n" + LineFor("OLD.ZIP") + "\r\n";
    int killed = 0;
    for (long n = 1;; ++n) {
      SCOPED_TRACE("killed at operation " + std::to_string(n));
      host.Remove(AreaDir(1));
      host.Remove(target_);
      host.MakeDir(target_);
      for (const std::string& name : names) host.WriteFile(AreaDir(1) + name, content[name]);
      host.WriteListing(ListingOf(1), {"Banner"}, lines);
      host.WriteFile(target_ + "SFFILES.BBS", target_header);
      const std::string source_listing = host.ReadFile(ListingOf(1));

      keys = HeadlessBackend();
      OpenArea(1);
      if (tagged) keys.AddExtended(scan::kAltT);
      keys.AddCheck([n] { file_faults::HookNth(n, [] { raise(SIGKILL); }); });
      if (tagged)
        keys.AddExtended(scan::kAltM);
      else
        keys.AddChar('m');
      ChooseArea(2);
      // The move is over once the file selector waits again.
      keys.AddCheck([] { _exit(0); });
      int status = InChild([this] {
        Run();
        _exit(3);  // the script ran out before the move ended
      });
      file_faults::Reset();
      ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status;

      std::string target_listing = host.ReadFile(target_ + "SFFILES.BBS");
      EXPECT_EQ(host.ReadFile(ListingOf(1)), source_listing) << "only a save writes it";
      for (const std::string& name : names) {
        SCOPED_TRACE(name);
        bool in_source = host.Exists(AreaDir(1) + name);
        bool in_target = host.Exists(target_ + name);
        EXPECT_TRUE(in_source || in_target);
        if (in_source) EXPECT_TRUE(host.ReadFile(AreaDir(1) + name) == content[name]);
        if (in_target) EXPECT_TRUE(host.ReadFile(target_ + name) == content[name]);
        const std::string line = EntryLine(name, content[name].size(), "01-01-96", name) + "\r\n";
        bool listed = target_listing.find(line) != std::string::npos;
        // The target names a file only once it is in place.
        if (listed) EXPECT_TRUE(in_target);
        bool expected_moved = std::find(moved.begin(), moved.end(), name) != moved.end();
        if (status == 0) {
          EXPECT_EQ(in_target, expected_moved);
          EXPECT_EQ(in_source, !expected_moved);
          EXPECT_EQ(listed, expected_moved);
        }
      }
      // The target listing is whole: its old lines and whole new ones.
      ASSERT_EQ(target_listing.compare(0, target_header.size(), target_header), 0);
      std::string added = target_listing.substr(target_header.size());
      std::string expected_added;
      for (const std::string& name : moved) {
        std::string line = EntryLine(name, content[name].size(), "01-01-96", name) + "\r\n";
        if (added.compare(expected_added.size(), line.size(), line) == 0) expected_added += line;
      }
      EXPECT_EQ(added, expected_added);
      if (status == 0) break;
      ++killed;
    }
    EXPECT_GT(killed, 3);
    RecordProperty("kill_points", killed);
    if (GetParam()) {
      // A killed copy may leave only a hidden file, which no DOS search shows.
      for (const std::string& name : VisibleNames(target_))
        EXPECT_TRUE(name == "SFFILES.BBS" || name == "ONE.ZIP" || name == "TWO.ZIP") << name;
    }
  }
};

TEST_P(MoveKillsTest, AKilledMoveLeavesTheFileCompleteSomewhere) { KillEveryStep(false); }

TEST_P(MoveKillsTest, AKilledMoveOfTaggedFilesLeavesEachCompleteSomewhere) { KillEveryStep(true); }

INSTANTIATE_TEST_SUITE_P(RenameAndCopy, MoveKillsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Copy" : "Rename"; });

}  // namespace
