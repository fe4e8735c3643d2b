#include "services/file_crc.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/seam/file_ops.h"
#include "support/nonregular_files.h"
#include "support/scratch_dir_test.h"

namespace {

// The CRC-32 of the ZIP polynomial bit by bit, as the format documents
// give it, to hold the library's answer against.
uint32_t BitwiseCrc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Bytes that repeat no block, over more than one read of the file.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

}  // namespace

TEST(FileCrcBytes, TheCheckValueOfTheZipPolynomial) {
  EXPECT_EQ(Crc32Of("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32Of(""), 0u);
  EXPECT_EQ(Crc32Of("a"), 0xE8B7BE43u);
  const std::string noise = Noise(300 * 1024 + 7);
  EXPECT_EQ(Crc32Of(noise), BitwiseCrc32(noise));
}

// Every length around the block sizes the sum folds (16 and 64 bytes), at
// every alignment, gives the bit-by-bit answer.
TEST(FileCrcBytes, EveryLengthAndAlignmentGivesTheSameSum) {
  const std::string noise = Noise(4096 + 64);
  for (std::size_t offset = 0; offset < 16; ++offset)
    for (std::size_t length : {0, 1, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 191, 192, 193,
                               255, 256, 1000, 4095, 4096}) {
      const std::string part = noise.substr(offset, length);
      EXPECT_EQ(Crc32Of(part), BitwiseCrc32(part)) << offset << " " << length;
    }
  const std::string zeros(1 << 20, '\0'), ones(1 << 20, '\xff');
  EXPECT_EQ(Crc32Of(zeros), BitwiseCrc32(zeros));
  EXPECT_EQ(Crc32Of(ones), BitwiseCrc32(ones));
}

class FileCrcOfFile : public ScratchDirTest {};

TEST_F(FileCrcOfFile, SumsTheWholeFile) {
  host.WriteFile(dir + "CHECK.TXT", "123456789");
  FileCrc crc = FileCrc32(dir + "CHECK.TXT");
  EXPECT_EQ(crc.err, 0);
  EXPECT_EQ(crc.crc, 0xCBF43926u);
  EXPECT_EQ(crc.size, 9u);
  host.WriteFile(dir + "EMPTY", "");
  crc = FileCrc32(dir + "EMPTY");
  EXPECT_EQ(crc.err, 0);
  EXPECT_EQ(crc.crc, 0u);
  const std::string noise = Noise(1024 * 1024 + 13);
  host.WriteFile(dir + "BIG.BIN", noise);
  crc = FileCrc32(dir + "BIG.BIN");
  EXPECT_EQ(crc.err, 0);
  EXPECT_EQ(crc.crc, BitwiseCrc32(noise));
  EXPECT_EQ(crc.size, noise.size());
}

TEST_F(FileCrcOfFile, FailuresAreErrnosAndNoSum) {
  host.WriteFile(dir + "CHECK.TXT", "123456789");
  MakeFifo(dir + "FIFO");
  EXPECT_EQ(FileCrc32(dir + "GONE").err, ENOENT);
  EXPECT_EQ(FileCrc32(dir + "FIFO").err, file_ops::kNotRegularErrno);
  file_faults::FailEvery(FileOp::kRead, Errno(EIO));
  FileCrc crc = FileCrc32(dir + "CHECK.TXT");
  EXPECT_EQ(crc.err, EIO);
  EXPECT_EQ(crc.crc, 0u);
}

namespace {
std::string g_grown;
void GrowOnce() {
  file_faults::HookEvery(FileOp::kRead, nullptr);
  FILE* f = std::fopen(g_grown.c_str(), "ab");
  if (!f || std::fputs("more", f) < 0) std::abort();
  std::fclose(f);
}
}  // namespace

TEST_F(FileCrcOfFile, AFileThatGrowsWhileItIsSummedHasNoSum) {
  g_grown = dir + "GROWS.TXT";
  host.WriteFile(g_grown, "123456789");
  file_faults::HookEvery(FileOp::kRead, GrowOnce);
  FileCrc crc = FileCrc32(g_grown);
  file_faults::HookEvery(FileOp::kRead, nullptr);
  EXPECT_EQ(crc.err, EAGAIN);
  EXPECT_EQ(crc.crc, 0u);
}
