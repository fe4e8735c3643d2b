/*
 * Exercises the file operations that must survive failures and other processes: copying into a new
 * file, renaming without replacing, stamping a file to recognise later appends, and temporary
 * files guarded by locks. Each test works in a fresh directory of the fixture. file_faults records
 * the sequence of operations or makes the one with a given number fail, counting from 1, so tests
 * can break a copy at a chosen step. That state outlives a single call and has to be reset before
 * the next normal operation.
 */
#include "platform/durable_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_ops.h"
#include "support/host_builder.h"

namespace {

class DurableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = host.root() + "/d/";
    host.MakeDir(dir);
  }
  // Runs even when a fatal assertion has left a test early, so neither a pending fault nor a
  // pointer to that test's trace reaches the next one.
  void TearDown() override { file_faults::Reset(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.push_back(e.path().filename().string());
    // The order of a directory iteration is unspecified; the tests compare by position.
    std::sort(names.begin(), names.end());
    return names;
  }
  HostBuilder host;
  std::string dir;
};

// A group we belong to that is not the directory's, where there is one.
gid_t OtherGroup() {
  // With more than 64 groups getgroups returns -1, the loop is skipped and the fallback below
  // decides.
  gid_t groups[64];
  int count = getgroups(64, groups);
  for (int i = 0; i < count; ++i)
    if (groups[i] != getegid()) return groups[i];
  // Root may give a directory to any group number, even an unused one; another user falls back to
  // its own group, which chown accepts.
  return geteuid() == 0 ? 12345 : getegid();
}

}  // namespace

TEST_F(DurableFiles, CopyMakesAnExactNewFileInLargeBlocks) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // i * 7 repeats every 256 bytes, so i / 4096 shifts the pattern by one from page to page. A page
  // copied to the wrong place within the same 1 MiB would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  host.WriteFile(dir + "FROM.ZIP", big);
  int err = -1;
  std::vector<FileOp> trace;
  file_faults::Trace(&trace);
  EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), CopyFailure::kNone);
  file_faults::Reset();
  EXPECT_EQ(err, 0);
  EXPECT_EQ(host.ReadFile(dir + "TO.ZIP"), big);
  // Whole blocks, not 64 KiB pieces: far fewer writes than the size needs.
  EXPECT_LE(std::count(trace.begin(), trace.end(), FileOp::kWrite), 8);
  EXPECT_GE(std::count(trace.begin(), trace.end(), FileOp::kFlush), 2);  // file and directory
}

TEST_F(DurableFiles, CopyNeverReplacesAndRefusesWhatIsNoRegularFile) {
  host.WriteFile(dir + "FROM.ZIP", "new bytes");
  host.WriteFile(dir + "TO.ZIP", "already here");
  int err = 0;
  EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), CopyFailure::kDestinationCreate);
  EXPECT_EQ(err, EEXIST);
  // Cleaning up after a failure must not remove a destination that the copy did not create.
  EXPECT_EQ(host.ReadFile(dir + "TO.ZIP"), "already here");

  EXPECT_EQ(CopyIntoNewFile(dir + "NONE.ZIP", dir + "NEW.ZIP", err), CopyFailure::kSourceOpen);
  EXPECT_EQ(err, ENOENT);
  ASSERT_EQ(mkfifo((dir + "PIPE").c_str(), 0644), 0);
  // Would hang on open if the FIFO were opened as a file.
  EXPECT_EQ(CopyIntoNewFile(dir + "PIPE", dir + "NEW.ZIP", err), CopyFailure::kSourceOpen);
  EXPECT_EQ(err, EACCES);
  // Reading this device never reaches an end, so it has to be refused before any copying starts.
  EXPECT_EQ(CopyIntoNewFile("/dev/zero", dir + "NEW.ZIP", err), CopyFailure::kSourceOpen);
  EXPECT_EQ(CopyIntoNewFile(dir, dir + "NEW.ZIP", err), CopyFailure::kSourceOpen);
  EXPECT_FALSE(host.Exists(dir + "NEW.ZIP"));
}

TEST_F(DurableFiles, AFailedCopyLeavesNoPartialFile) {
  host.WriteFile(dir + "FROM.ZIP", std::string(100000, 'x'));
  struct Case {
    FileOp op;
    int err;
    CopyFailure expected;
  };
  // Running out of room counts as kNoSpace even when only the flush reports it, as file systems
  // that allocate late may do.
  const Case cases[] = {
      {FileOp::kWrite, ENOSPC, CopyFailure::kNoSpace}, {FileOp::kWrite, EDQUOT, CopyFailure::kNoSpace},
      {FileOp::kWrite, EFBIG, CopyFailure::kNoSpace},  {FileOp::kWrite, EIO, CopyFailure::kWrite},
      {FileOp::kFlush, EIO, CopyFailure::kWrite},      {FileOp::kFlush, ENOSPC, CopyFailure::kNoSpace},
      {FileOp::kClose, EIO, CopyFailure::kWrite},
  };
  // The operations of a good copy, to find the first of each kind.
  std::vector<FileOp> trace;
  file_faults::Trace(&trace);
  int err = 0;
  ASSERT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "GOOD.ZIP", err), CopyFailure::kNone);
  file_faults::Reset();
  for (const Case& c : cases) {
    // FailNth counts operations of all kinds from 1, hence the + 1 on the index: a first write at
    // index 4 is operation 5. The number holds for the next copy because it repeats the same
    // steps.
    long n = std::find(trace.begin(), trace.end(), c.op) - trace.begin() + 1;
    // If the kind never occurred, find gives the end and n is one more than the size; the fault
    // would then never fire.
    ASSERT_LE(n, static_cast<long>(trace.size()));
    file_faults::FailNth(n, c.err);
    EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), c.expected)
        << "op " << n << " errno " << c.err;
    file_faults::Reset();
    EXPECT_EQ(err, c.err);
    EXPECT_FALSE(host.Exists(dir + "TO.ZIP")) << "op " << n;
  }
  // A file system that cannot copy in the kernel falls back to reads and writes.
  long first_write = std::find(trace.begin(), trace.end(), FileOp::kWrite) - trace.begin() + 1;
  // EXDEV is the one error here that must not end the copy: the same write step that fails it with
  // EIO above now only switches the method.
  file_faults::FailNth(first_write, EXDEV);
  EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), CopyFailure::kNone);
  file_faults::Reset();
  EXPECT_EQ(host.ReadFile(dir + "TO.ZIP"), std::string(100000, 'x'));
}

TEST_F(DurableFiles, NewFilesGetTheUmaskModeAndTheDirectorysGroup) {
  gid_t group = OtherGroup();
  // An owner of -1 leaves the owner as it is and changes the group alone.
  ASSERT_EQ(chown(dir.c_str(), static_cast<uid_t>(-1), group), 0);
  // A copy has its source's permissions less the umask, never more; the
  // set-id bits stay behind with the source's owner.
  struct Copy {
    const char* name;
    // The copy's mode is source & 0777 & ~umask: 0664 under 027 gives 0640, and 06755 under 022
    // first loses 06000 and then keeps 0755.
    mode_t source, umask, copy;
  } const copies[] = {
      {"PRIVATE.ZIP", 0600, 022, 0600}, {"OPEN.ZIP", 0666, 022, 0644},
      {"GROUP.ZIP", 0664, 027, 0640},   {"RUN.EXE", 06755, 022, 0755},
  };
  mode_t old = umask(022);
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.name);
    const std::string from = dir + "FROM-" + c.name;
    host.WriteFile(from, "x");
    // Set explicitly, since the mode of a file just written depends on the umask in force.
    ASSERT_EQ(chmod(from.c_str(), c.source), 0);
    int err = 0;
    umask(c.umask);
    EXPECT_EQ(CopyIntoNewFile(from, dir + c.name, err), CopyFailure::kNone);
    struct stat st;
    ASSERT_EQ(stat((dir + c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.copy);
    EXPECT_EQ(st.st_gid, group);
  }
  umask(027);
  int fd = CreateNewFile(dir + "NEW.BBS");
  // The umask belongs to the whole process, so it is restored before the next assertion can leave
  // the test.
  umask(old);
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat st;
  ASSERT_EQ(stat((dir + "NEW.BBS").c_str(), &st), 0);
  // With no source to take a mode from, the file gets what 0666 leaves under 027.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, group);
}

TEST_F(DurableFiles, AsRootNewFilesBelongToTheDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  // Neither id is root's, so a file that merely kept its creator's ids would fail below.
  ASSERT_EQ(chown(dir.c_str(), 4321, 5432), 0);
  host.WriteFile(dir + "FROM.ZIP", "x");
  int err = 0;
  EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), CopyFailure::kNone);
  struct stat st;
  ASSERT_EQ(stat((dir + "TO.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 5432u);
}

TEST_F(DurableFiles, RenameNoReplaceKeepsAnExistingName) {
  host.WriteFile(dir + "A", "a");
  host.WriteFile(dir + "B", "b");
  // A plain rename would replace B without an error. A must also survive the refusal, as the next
  // rename still needs it.
  EXPECT_NE(RenameNoReplace((dir + "A").c_str(), (dir + "B").c_str()), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(host.ReadFile(dir + "B"), "b");
  EXPECT_EQ(RenameNoReplace((dir + "A").c_str(), (dir + "C").c_str()), 0);
  EXPECT_EQ(host.ReadFile(dir + "C"), "a");
  EXPECT_FALSE(host.Exists(dir + "A"));
}

// A stamp records what was read, and CompareWithStamp tells whether the file is the same, has only
// grown or has changed otherwise. For growth it hands back just the new bytes, and its new stamp
// serves the next comparison. The file grows from 12 bytes to 17, 38 and 39.
TEST_F(DurableFiles, TheStampTellsAppendsFromOtherChanges) {
  const std::string path = dir + "SFFILES.BBS";
  host.WriteFile(path, "first line\r\n");
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ReadStamp read;
  ASSERT_EQ(StampOpenFile(fd, read), 0);
  SinceRead since;
  std::string appended;
  ReadStamp now;
  ASSERT_EQ(CompareWithStamp(fd, read, since, appended, now), 0);
  EXPECT_EQ(since, SinceRead::kSame);
  // Appends of odd lengths, one after the other: each compared with the
  // stamp the last comparison gave.
  for (const std::string& more : {std::string("abc\r\n"), std::string("0123456789abcdef012\r\n"),
                                  std::string("x")}) {
    int out = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(write(out, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    close(out);
    // now is overwritten by the call, so the earlier stamp is passed as a copy rather than as
    // input and output at once.
    ReadStamp before = now;
    ASSERT_EQ(CompareWithStamp(fd, before, since, appended, now), 0);
    EXPECT_EQ(since, SinceRead::kAppended) << more;
    EXPECT_EQ(appended, more);
    ReadStamp fresh;
    ASSERT_EQ(StampOpenFile(fd, fresh), 0);
    // The hash carried on over the appended bytes must equal one made afresh from the whole file,
    // or a later comparison would see a change that never happened.
    EXPECT_EQ(now.hash, fresh.hash);
    EXPECT_EQ(now.size, fresh.size);
  }
  // The same size with other bytes, a shorter file, another file.
  int out = open(path.c_str(), O_WRONLY);
  // Turns "first" into "First" and leaves the size at 39, so the size alone cannot reveal it.
  ASSERT_EQ(pwrite(out, "F", 1, 0), 1);
  ReadStamp before = now;
  ASSERT_EQ(CompareWithStamp(fd, before, since, appended, now), 0);
  EXPECT_EQ(since, SinceRead::kChanged);
  ASSERT_EQ(ftruncate(out, 3), 0);
  close(out);
  before = now;
  ASSERT_EQ(CompareWithStamp(fd, before, since, appended, now), 0);
  EXPECT_EQ(since, SinceRead::kChanged);
  close(fd);
  // The truncated file also holds "Fir", so neither size nor content tells the two apart; only
  // being another file does.
  host.WriteFile(dir + "OTHER", "Fir");
  fd = open((dir + "OTHER").c_str(), O_RDONLY);
  before = now;
  ASSERT_EQ(CompareWithStamp(fd, before, since, appended, now), 0);
  EXPECT_EQ(since, SinceRead::kChanged);
  close(fd);
}

TEST_F(DurableFiles, ANewTemporaryFileOutwaitsALookAtItsLock) {
  // Operation 1 creates the file, 2 locks it: a sweep or a check in another
  // process holds the lock just then, for an instant.
  file_faults::FailNth(2, EWOULDBLOCK);
  TempFile temp;
  // Succeeds although the first try at the lock fails, so Create has to try again instead of
  // giving up.
  ASSERT_EQ(temp.Create(dir, "new"), 0);
  file_faults::Reset();
  int other = open(temp.path().c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // flock locks belong to an open file description, so a second open conflicts even within the
  // same process.
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "held by its writer";
  close(other);
}

TEST_F(DurableFiles, TheSweepRemovesTemporaryFilesWhoseLockIsFree) {
  // Left by killed writers: one with a number no process has, one with
  // ours (a reused process id proves nothing).
  host.WriteFile(dir + ".orvanto-new-999999-1", "stale");
  host.WriteFile(dir + ".orvanto-new-" + std::to_string(getpid()) + "-999", "stale too");
  host.WriteFile(dir + "SFFILES.BBS", "not ours to sweep");
  TempFile mine;
  ASSERT_EQ(mine.Create(dir, "new"), 0);
  // One held by a writer in another process.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  if (child == 0) {
    TempFile theirs;
    if (theirs.Create(dir, "copy") != 0) _exit(1);
    char c = 'r';
    // The byte is sent only after Create, so the parent sweeps while the lock is held; the read
    // then keeps the child alive until the parent has looked.
    if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(2);
    // _exit runs no destructors, so the child leaves its own file behind and does nothing to the
    // copy of mine it inherited.
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // The result is an error code, not a count: it is 0 although two stale files go.
  EXPECT_EQ(SweepStaleTemps(dir), 0);
  // Taken while the child still holds its lock, but checked only after it has been released and
  // waited for, so a failed check does not leave it blocked.
  std::vector<std::string> names = Names();
  ASSERT_EQ(write(done[1], "d", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  // Of five files the two stale ones are gone. Sorted, "copy" comes before "new", and the dot of
  // both before the S of SFFILES.BBS.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].rfind(".orvanto-copy-" + std::to_string(child) + "-", 0), 0u) << names[0];
  EXPECT_EQ(dir + names[1], mine.path());
  EXPECT_EQ(names[2], "SFFILES.BBS");
  // The child has gone, without removing its file: now it is stale.
  mine.Discard();
  EXPECT_EQ(SweepStaleTemps(dir), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"SFFILES.BBS"});
}
