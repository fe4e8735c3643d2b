#include "platform/durable/file_copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/seam/file_ops.h"
#include "support/scratch_dir_test.h"

class FileCopies : public ScratchDirTest {};

TEST_F(FileCopies, CopyMakesAnExactNewFileInLargeBlocks) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  host.WriteFile(dir + "FROM.ZIP", big);
  Errno err(-1);
  std::vector<FileOp> trace;
  file_faults::Trace(&trace);
  EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), CopyFailure::kNone);
  file_faults::Reset();
  EXPECT_EQ(err.value, 0);
  EXPECT_EQ(host.ReadFile(dir + "TO.ZIP"), big);
  // Whole blocks, not 64 KiB pieces: far fewer writes than the size needs.
  EXPECT_LE(std::count(trace.begin(), trace.end(), FileOp::kWrite), 8);
  EXPECT_GE(std::count(trace.begin(), trace.end(), FileOp::kFlush), 2);  // file and directory
}

TEST_F(FileCopies, CopyNeverReplacesAndRefusesWhatIsNoRegularFile) {
  host.WriteFile(dir + "FROM.ZIP", "new bytes");
  host.WriteFile(dir + "TO.ZIP", "already here");
  Errno err(0);
  EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), CopyFailure::kDestinationCreate);
  EXPECT_EQ(err.value, EEXIST);
  EXPECT_EQ(host.ReadFile(dir + "TO.ZIP"), "already here");

  EXPECT_EQ(CopyIntoNewFile(dir + "NONE.ZIP", dir + "NEW.ZIP", err), CopyFailure::kSourceOpen);
  EXPECT_EQ(err.value, ENOENT);
  ASSERT_EQ(mkfifo((dir + "PIPE").c_str(), 0644), 0);
  // Would hang on open if the FIFO were opened as a file.
  EXPECT_EQ(CopyIntoNewFile(dir + "PIPE", dir + "NEW.ZIP", err), CopyFailure::kSourceOpen);
  EXPECT_EQ(err.value, EACCES);
  EXPECT_EQ(CopyIntoNewFile("/dev/zero", dir + "NEW.ZIP", err), CopyFailure::kSourceOpen);
  EXPECT_EQ(CopyIntoNewFile(dir, dir + "NEW.ZIP", err), CopyFailure::kSourceOpen);
  EXPECT_FALSE(host.Exists(dir + "NEW.ZIP"));
}

TEST_F(FileCopies, AFailedCopyLeavesNoPartialFile) {
  host.WriteFile(dir + "FROM.ZIP", std::string(100000, 'x'));
  struct Case {
    FileOp op;
    int err;
    CopyFailure expected;
  };
  const Case cases[] = {
      {FileOp::kWrite, ENOSPC, CopyFailure::kNoSpace}, {FileOp::kWrite, EDQUOT, CopyFailure::kNoSpace},
      {FileOp::kWrite, EFBIG, CopyFailure::kNoSpace},  {FileOp::kWrite, EIO, CopyFailure::kWrite},
      {FileOp::kFlush, EIO, CopyFailure::kWrite},      {FileOp::kFlush, ENOSPC, CopyFailure::kNoSpace},
      {FileOp::kClose, EIO, CopyFailure::kWrite},
  };
  // The operations of a good copy, to find the first of each kind.
  std::vector<FileOp> trace;
  file_faults::Trace(&trace);
  Errno err(0);
  ASSERT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "GOOD.ZIP", err), CopyFailure::kNone);
  file_faults::Reset();
  for (const Case& c : cases) {
    long n = std::find(trace.begin(), trace.end(), c.op) - trace.begin() + 1;
    ASSERT_LE(n, static_cast<long>(trace.size()));
    file_faults::FailNth(n, Errno(c.err));
    EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), c.expected)
        << "op " << n << " errno " << c.err;
    file_faults::Reset();
    EXPECT_EQ(err.value, c.err);
    EXPECT_FALSE(host.Exists(dir + "TO.ZIP")) << "op " << n;
  }
  // A file system that cannot copy in the kernel falls back to reads and writes.
  long first_write = std::find(trace.begin(), trace.end(), FileOp::kWrite) - trace.begin() + 1;
  file_faults::FailNth(first_write, Errno(EXDEV));
  EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), CopyFailure::kNone);
  file_faults::Reset();
  EXPECT_EQ(host.ReadFile(dir + "TO.ZIP"), std::string(100000, 'x'));
}
