#include "platform/durable/read_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/scratch_dir_test.h"

class ReadStamps : public ScratchDirTest {};

TEST_F(ReadStamps, TheStampTellsAppendsFromOtherChanges) {
  const std::string path = dir + "SFFILES.BBS";
  host.WriteFile(path, "first line\r\n");
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ReadStamp read;
  ASSERT_EQ(StampOpenFile(fd, read).value, 0);
  SinceRead since;
  std::string appended;
  ReadStamp now;
  ASSERT_EQ(CompareWithStamp(fd, read, since, appended, now).value, 0);
  EXPECT_EQ(since, SinceRead::kSame);
  // Appends of odd lengths, one after the other: each compared with the
  // stamp the last comparison gave.
  for (const std::string& more : {std::string("abc\r\n"), std::string("0123456789abcdef012\r\n"),
                                  std::string("x")}) {
    int out = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(write(out, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    close(out);
    ReadStamp before = now;
    ASSERT_EQ(CompareWithStamp(fd, before, since, appended, now).value, 0);
    EXPECT_EQ(since, SinceRead::kAppended) << more;
    EXPECT_EQ(appended, more);
    ReadStamp fresh;
    ASSERT_EQ(StampOpenFile(fd, fresh).value, 0);
    EXPECT_EQ(now.hash, fresh.hash);
    EXPECT_EQ(now.size, fresh.size);
  }
  // The same size with other bytes, a shorter file, another file.
  int out = open(path.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(out, "F", 1, 0), 1);
  ReadStamp before = now;
  ASSERT_EQ(CompareWithStamp(fd, before, since, appended, now).value, 0);
  EXPECT_EQ(since, SinceRead::kChanged);
  ASSERT_EQ(ftruncate(out, 3), 0);
  close(out);
  before = now;
  ASSERT_EQ(CompareWithStamp(fd, before, since, appended, now).value, 0);
  EXPECT_EQ(since, SinceRead::kChanged);
  close(fd);
  host.WriteFile(dir + "OTHER", "Fir");
  fd = open((dir + "OTHER").c_str(), O_RDONLY);
  before = now;
  ASSERT_EQ(CompareWithStamp(fd, before, since, appended, now).value, 0);
  EXPECT_EQ(since, SinceRead::kChanged);
  close(fd);
}

// A stamp's hash is taken as the bytes are read, in whatever pieces the
// reads give them.
TEST_F(ReadStamps, TheHashOfTheBytesIsTheSameHoweverTheyAreCut) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 + i / 13);
  ContentHash whole;
  whole.Add(bytes.data(), bytes.size());
  for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u, 4999u}) {
    ContentHash cut;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      cut.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(cut.Value(), whole.Value()) << piece;
  }
  ContentHash other;
  bytes[2500] ^= 1;
  other.Add(bytes.data(), bytes.size());
  EXPECT_NE(other.Value(), whole.Value());
  // The value so far, and more added after it.
  ContentHash growing;
  growing.Add(bytes.data(), 10);
  const uint64_t first = growing.Value();
  growing.Add(bytes.data() + 10, 10);
  EXPECT_NE(growing.Value(), first);
}
