#include "platform/durable/temp_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/seam/file_ops.h"
#include "support/lock_holder.h"
#include "support/scratch_dir_test.h"
#include "support/temp_leftovers.h"

class TempFiles : public ScratchDirTest {};

namespace {

// The names in dir, in order.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(TempFiles, ANewTemporaryFileOutwaitsALookAtItsLock) {
  // Operation 1 creates the file, 2 locks it: a sweep or a check in another
  // process holds the lock just then, for an instant.
  file_faults::FailNth(2, Errno(EWOULDBLOCK));
  TempFile temp;
  ASSERT_EQ(temp.Create(dir, "new").value, 0);
  file_faults::Reset();
  int other = open(temp.path().c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "held by its writer";
  close(other);
}

TEST_F(TempFiles, TheSweepRemovesTemporaryFilesWhoseLockIsFree) {
  // Left by killed writers: one with a number no process has, one with
  // ours (a reused process id proves nothing).
  host.WriteFile(dir + ".orvanto-new-999999-1", "stale");
  host.WriteFile(dir + ".orvanto-new-" + std::to_string(getpid()) + "-999", "stale too");
  host.WriteFile(dir + "SFFILES.BBS", "not ours to sweep");
  TempFile mine;
  ASSERT_EQ(mine.Create(dir, "new").value, 0);
  // One held by a writer in another process.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  if (child == 0) {
    TempFile theirs;
    if (theirs.Create(dir, "copy").value != 0) _exit(1);
    char c = 'r';
    if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(SweepStaleTemps(dir).value, 0);
  std::vector<std::string> names = Names(dir);
  ASSERT_EQ(write(done[1], "d", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].rfind(".orvanto-copy-" + std::to_string(child) + "-", 0), 0u) << names[0];
  EXPECT_EQ(dir + names[1], mine.path());
  EXPECT_EQ(names[2], "SFFILES.BBS");
  // The child has gone, without removing its file: now it is stale.
  mine.Discard();
  EXPECT_EQ(SweepStaleTemps(dir).value, 0);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"SFFILES.BBS"});
}

// A writer that makes its temporary files under their own lock (the list,
// the cache, TAGGED.LST) clears its own kind's stale ones, with or without
// the folder open, and nothing else.
TEST_F(TempFiles, TheSweepOfAKindRemovesOnlyThatKindsFilesWhoseLockIsFree) {
  for (bool with_fd : {false, true}) {
    SCOPED_TRACE(with_fd ? "the folder open" : "by path");
    const std::string stale = LeaveStaleTemp(dir, "list");
    const std::string ours = LeaveStaleTemp(dir, "list", getpid());
    const std::string other_kind = LeaveStaleTemp(dir, "new");
    const std::string prefix_kind = LeaveStaleTemp(dir, "listing");
    host.WriteFile(dir + "ALLFILES.TXT", "not a temporary file");
    LiveTemp live(dir, "list");
    ASSERT_TRUE(live.held());
    int fd = with_fd ? open(dir.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    EXPECT_EQ(SweepStaleTempsOfKind(dir, "list", fd).value, 0);
    if (fd >= 0) close(fd);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{".orvanto-list-999998-1",
                                                    ".orvanto-listing-999999-1",
                                                    ".orvanto-new-999999-1", "ALLFILES.TXT"}));
    std::filesystem::remove_all(dir);
    host.MakeDir(dir);
  }
  EXPECT_EQ(SweepStaleTempsOfKind(dir + "none/", "list").value, ENOENT);
}

// A check asks what is stale without removing it: a temporary file it
// cannot look at, or a directory it cannot read, is told apart from one
// another ORVANTO holds, never passed over as nothing.
TEST_F(TempFiles, ALookForStaleFilesTellsWhatItCouldNotLookAt) {
  host.WriteFile(dir + ".orvanto-new-999999-1", "stale");
  host.WriteFile(dir + ".orvanto-new-999999-2", "stale too");
  std::vector<StaleTemp> found;
  int error = -1;
  ASSERT_TRUE(SweepStaleTempsIfFree(dir, &found, &error));
  EXPECT_EQ(error, 0);
  ASSERT_EQ(found, (std::vector<StaleTemp>{{".orvanto-new-999999-1", 5, 0},
                                           {".orvanto-new-999999-2", 9, 0}}));
  // Every operation of the look failed in turn.
  std::vector<FileOp> trace;
  file_faults::FailNth(0, Errno());
  file_faults::Trace(&trace);
  SweepStaleTempsIfFree(dir, &found);
  file_faults::Trace(nullptr);
  int told = 0;
  for (std::size_t n = 1; n <= trace.size(); ++n) {
    // A lock refused is a live writer's; a close failing loses nothing read.
    if (trace[n - 1] == FileOp::kLock || trace[n - 1] == FileOp::kClose) continue;
    found.clear();
    file_faults::FailNth(static_cast<long>(n), Errno(EIO));
    const bool looked = SweepStaleTempsIfFree(dir, &found, &error);
    file_faults::Reset();
    const bool said = (!looked && error == EIO) ||
                      std::any_of(found.begin(), found.end(),
                                  [](const StaleTemp& t) { return t.error == EIO; });
    EXPECT_TRUE(said) << "operation " << n << " failing";
    if (said) ++told;
    EXPECT_EQ(found.size() + (looked ? 0 : 2), 2u) << "operation " << n << " failing";
  }
  EXPECT_GT(told, 0);
  // Another ORVANTO working there: not an error, only nothing to tell.
  LockHolder other(dir);
  ASSERT_TRUE(other.holding());
  EXPECT_FALSE(SweepStaleTempsIfFree(dir, &found, &error));
  EXPECT_EQ(error, 0);
}
