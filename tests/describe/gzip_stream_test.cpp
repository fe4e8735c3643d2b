#include "describe/gzip_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "platform/seam/file_ops.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"

namespace {

std::string Noise(std::size_t size) {
  std::mt19937 random(9);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class GzipStreamTest : public ::testing::Test {
 protected:
  void TearDown() override { file_faults::Reset(); }
  StreamCheck Check(const std::string& bytes, uint64_t cap = UINT64_MAX,
                  ReaderClock::time_point deadline = ReaderClock::now() + std::chrono::minutes(5)) {
    const std::string path = host_.root() + "/TEST.GZ";
    std::ofstream(path, std::ios::binary) << bytes;
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    StreamCheck check = CheckGzipMembers(fd, cap, deadline);
    close(fd);
    return check;
  }

  HostBuilder host_;
};

}  // namespace

// A member cut anywhere is truncated, the cut through its trailer too.
TEST_F(GzipStreamTest, AMemberCutShortAnywhereIsTruncated) {
  const std::string whole = GzipBytes(Noise(100000));
  ASSERT_EQ(Check(whole).verdict, StreamVerdict::kWhole);
  for (std::size_t keep : {std::size_t{10}, whole.size() / 2, whole.size() - 8, whole.size() - 1}) {
    StreamCheck check = Check(whole.substr(0, keep));
    EXPECT_EQ(check.verdict, StreamVerdict::kDamaged) << keep;
    EXPECT_EQ(check.detail, "truncated gzip input") << keep;
  }
  // A second member that starts and is cut is one too.
  StreamCheck check = Check(whole + GzipBytes("more").substr(0, 12));
  EXPECT_EQ(check.verdict, StreamVerdict::kDamaged);
  EXPECT_EQ(check.detail, "truncated gzip input");
}

// The cap holds over all members together: exactly the bytes they unpack
// to pass, one less does not.
TEST_F(GzipStreamTest, TheCapCountsEveryMember) {
  const std::string two = GzipBytes(std::string(300000, 'a')) + GzipBytes(std::string(200000, 'b'));
  EXPECT_EQ(Check(two, 500000).verdict, StreamVerdict::kWhole);
  EXPECT_EQ(Check(two, 499999).verdict, StreamVerdict::kTooMuch);
}

TEST_F(GzipStreamTest, AFailedReadAndThePassedDeadlineAreNoVerdictOnTheFile) {
  const std::string bytes = GzipBytes(Noise(1000));
  EXPECT_EQ(Check(bytes, UINT64_MAX, ReaderClock::now() - std::chrono::seconds(1)).verdict,
            StreamVerdict::kLate);
  // Every read, then only the look for a next member after the first.
  file_faults::FailEvery(FileOp::kRead, Errno(EIO));
  EXPECT_EQ(Check(bytes).verdict, StreamVerdict::kUnreadable);
  file_faults::Reset();
  file_faults::FailNth(2, Errno(EIO));
  EXPECT_EQ(Check(bytes).verdict, StreamVerdict::kUnreadable);
}
