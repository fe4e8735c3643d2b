#include "intake/tic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/seam/file_ops.h"
#include "support/nonregular_files.h"
#include "support/scratch_dir_test.h"

namespace {

// The fields a tosser uses, in one line, for a table to compare.
std::string Fields(const TicFile& t) {
  std::string s = "area=" + t.area + " file=" + t.file + " crc=" + std::to_string(t.crc);
  s += " size=" + (t.size ? std::to_string(*t.size) : std::string("-"));
  s += " pw=" + (t.pw ? *t.pw : std::string("-"));
  s += " desc=" + t.desc;
  for (const std::string& l : t.ldesc) s += " ldesc=[" + l + "]";
  for (const std::string& r : t.replaces) s += " replaces=" + r;
  return s;
}

const char kMinimal[] = "Area FOO\r\nFile X.ZIP\r\nCrc CBF43926\r\n";

}  // namespace

TEST(TicFile, KeywordsInAnyCaseWithEitherLineEnd) {
  struct Case {
    std::string text;
    std::string fields;
  } cases[] = {
      {kMinimal, "area=FOO file=X.ZIP crc=3421780262 size=- pw=- desc="},
      {"Area FOO\nFile X.ZIP\nCrc CBF43926\n",
       "area=FOO file=X.ZIP crc=3421780262 size=- pw=- desc="},
      {"aReA FOO\r\nFILE X.ZIP\nCRC cbf43926\r\nsize 9\r\nPW Secret\r\nDESC A file\r\n",
       "area=FOO file=X.ZIP crc=3421780262 size=9 pw=Secret desc=A file"},
      // No line end after the last line.
      {"Area FOO\r\nFile X.ZIP\r\nCrc CBF43926",
       "area=FOO file=X.ZIP crc=3421780262 size=- pw=- desc="},
      // The value starts after the first run of blanks (spaces or tabs) and
      // keeps the blanks inside it; blanks before the keyword and after the
      // value are no part of anything.
      {"  Area \t FOO\r\nFile\tX.ZIP  \r\nCrc CBF43926\r\nDesc   two  words \t\r\n",
       "area=FOO file=X.ZIP crc=3421780262 size=- pw=- desc=two  words"},
      // Leading zeros, any case, and fewer than eight digits.
      {"Area FOO\r\nFile X.ZIP\r\nCrc 0000abCD\r\n",
       "area=FOO file=X.ZIP crc=43981 size=- pw=- desc="},
      {"Area FOO\r\nFile X.ZIP\r\nCrc abcd\r\n", "area=FOO file=X.ZIP crc=43981 size=- pw=- desc="},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 0000000000CBF43926\r\n",
       "area=FOO file=X.ZIP crc=3421780262 size=- pw=- desc="},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 0\r\nSize 0\r\n",
       "area=FOO file=X.ZIP crc=0 size=0 pw=- desc="},
      // Unknown keywords are passed over, and so is a keyword without a value.
      {"Area FOO\r\nAreadesc Files\r\nApp X Y\r\nPw\r\nDesc\r\nFile X.ZIP\r\nCrc 1\r\n",
       "area=FOO file=X.ZIP crc=1 size=- pw=- desc="},
      // Only the first Desc is the Desc; the same value given twice is no conflict.
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nDesc one\r\nDesc two\r\n"
       "area foo\r\nfile x.zip\r\nCrc 0001\r\n",
       "area=FOO file=X.ZIP crc=1 size=- pw=- desc=one"},
      // Each Ldesc is one line; one without a value is an empty line.
      {"Area FOO\r\nLdesc First line\r\nFile X.ZIP\nLdesc\r\nLdesc   Third \r\nCrc 1\r\n",
       "area=FOO file=X.ZIP crc=1 size=- pw=- desc= ldesc=[First line] ldesc=[] ldesc=[Third]"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nReplaces X*.ZIP\r\nREPLACES OLD.ZIP\r\n",
       "area=FOO file=X.ZIP crc=1 size=- pw=- desc= replaces=X*.ZIP replaces=OLD.ZIP"},
      // A Ctrl-Z ends the text, as in every DOS text.
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\n\x1aPw LATE\r\n",
       "area=FOO file=X.ZIP crc=1 size=- pw=- desc="},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nPw SECRET\x1a",
       "area=FOO file=X.ZIP crc=1 size=- pw=SECRET desc="},
      // Bytes are kept as sent: code page 437, control bytes, a lone CR.
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nDesc \x81" "ber \x1b[2J\rend\r\n",
       "area=FOO file=X.ZIP crc=1 size=- pw=- desc=\x81" "ber \x1b[2J\rend"},
  };
  for (const Case& c : cases) {
    TicReading reading = ReadTicFile(c.text);
    ASSERT_TRUE(reading.tic) << c.text << " -> " << reading.detail;
    EXPECT_EQ(Fields(*reading.tic), c.fields) << c.text;
    EXPECT_EQ(reading.detail, "") << c.text;
  }
}

TEST(TicFile, HostileNamesAreKeptForTheChecksToRefuse) {
  for (std::string name : {"../X.ZIP", "C:X.ZIP", "/X.ZIP", "X\x1b.ZIP", "..\\X.ZIP"}) {
    TicReading reading = ReadTicFile("Area FOO\r\nFile " + name + "\r\nCrc 1\r\n");
    ASSERT_TRUE(reading.tic) << name;
    EXPECT_EQ(reading.tic->file, name);
  }
}

TEST(TicFile, TheKeywordsNotNeededAreReadToo) {
  TicReading reading = ReadTicFile(
      "Area FOO\r\nOrigin 2:2/2\r\nFrom 1:10/1 PWD\r\nTo 1:1/1\r\nFile FN.ZIP\r\n"
      "Fullname fidonews issue.zip\r\nLfile fidonews-issue-10.zip\r\nMagic FNEWS\r\n"
      "Date 1299462301\r\nCreated by TOSSER 1.0\r\nCrc 5D71E9D0\r\nPath 2:2/2 1299459930 Mon\r\n"
      "Path 1:10/1 1299462872 Sun\r\nSeenby 1:140/30\r\nSeenBy 1:140/31\r\nOrigin 9:9/9\r\n");
  ASSERT_TRUE(reading.tic) << reading.detail;
  const TicFile& t = *reading.tic;
  EXPECT_EQ(t.origin, "2:2/2");
  EXPECT_EQ(t.from, "1:10/1 PWD");
  EXPECT_EQ(t.to, "1:1/1");
  EXPECT_EQ(t.lfile, "fidonews-issue-10.zip");
  EXPECT_EQ(t.magic, "FNEWS");
  EXPECT_EQ(t.date, "1299462301");
  EXPECT_EQ(t.created, "by TOSSER 1.0");
  EXPECT_EQ(t.crc, 0x5D71E9D0u);
  EXPECT_EQ(t.path, (std::vector<std::string>{"2:2/2 1299459930 Mon", "1:10/1 1299462872 Sun"}));
  EXPECT_EQ(t.seenby, (std::vector<std::string>{"1:140/30", "1:140/31"}));
  // Without an Lfile the older Fullname gives the long name.
  TicReading older = ReadTicFile("Area FOO\r\nFile FN.ZIP\r\nCrc 1\r\nFullname Long Name.zip\r\n");
  ASSERT_TRUE(older.tic);
  EXPECT_EQ(older.tic->lfile, "Long Name.zip");
}

TEST(TicFile, UnreadableTicsSayWhy) {
  struct Case {
    std::string text;
    std::string detail;
  } cases[] = {
      {"", "no Area"},
      {"File X.ZIP\r\nCrc 1\r\n", "no Area"},
      {"Area FOO\r\nCrc 1\r\n", "no File"},
      {"Area FOO\r\nFile X.ZIP\r\n", "no Crc"},
      {"Area\r\nFile X.ZIP\r\nCrc 1\r\n", "no Area"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc   \r\n", "no Crc"},
      {"Area: FOO\r\nFile X.ZIP\r\nCrc 1\r\n", "no Area"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1CBF43926\r\n", "Crc is not a CRC-32 in hex"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 0xCBF43926\r\n", "Crc is not a CRC-32 in hex"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc CBF4 3926\r\n", "Crc is not a CRC-32 in hex"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nSize -1\r\n", "Size is not a number of bytes"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nSize 99999999999999999999\r\n",
       "Size is not a number of bytes"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nArea BAR\r\n", "two different Area lines"},
      {"Area FOO\r\nFile X.ZIP\r\nFile Y.ZIP\r\nCrc 1\r\n", "two different File lines"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nCrc 2\r\n", "two different Crc lines"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nSize 1\r\nSize 2\r\n", "two different Size lines"},
      {"Area FOO\r\nFile X.ZIP\r\nCrc 1\r\nPw ONE\r\nPw TWO\r\n", "two different Pw lines"},
      {std::string("Area FOO\r\nFile X.ZIP\r\nCrc 1") + '\0' + "\r\n", "NUL byte in line 3"},
      // Past a Ctrl-Z too.
      {std::string("Area FOO\nFile X.ZIP\nCrc 1\n\x1a") + '\0', "NUL byte in line 4"},
  };
  for (const Case& c : cases) {
    TicReading reading = ReadTicFile(c.text);
    EXPECT_FALSE(reading.tic) << c.text;
    EXPECT_EQ(reading.detail, c.detail) << c.text;
  }
}

TEST(TicFile, SixtyFourKibibytesAtMost) {
  std::string text = kMinimal;
  text += "Desc " + std::string(kTicMaxBytes - text.size() - 7, 'x') + "\r\n";
  ASSERT_EQ(text.size(), kTicMaxBytes);
  EXPECT_TRUE(ReadTicFile(text).tic);
  text += "x";
  TicReading reading = ReadTicFile(text);
  EXPECT_FALSE(reading.tic);
  EXPECT_EQ(reading.detail, "larger than 64 KiB");
}

class TicBytes : public ScratchDirTest {};

TEST_F(TicBytes, ReadsAtMostOneByteMoreThanATicHolds) {
  host.WriteFile(dir + "A.TIC", kMinimal);
  std::string bytes;
  EXPECT_EQ(ReadTicBytes(dir + "A.TIC", bytes).value, 0);
  EXPECT_EQ(bytes, kMinimal);
  host.WriteFile(dir + "BIG.TIC", std::string(3 * kTicMaxBytes, 'x'));
  EXPECT_EQ(ReadTicBytes(dir + "BIG.TIC", bytes).value, 0);
  EXPECT_EQ(bytes.size(), kTicMaxBytes + 1);
  EXPECT_EQ(ReadTicFile(bytes).detail, "larger than 64 KiB");
}

TEST_F(TicBytes, ANonRegularFileOrAFailedReadIsAnErrno) {
  MakeFifo(dir + "FIFO.TIC");
  std::string bytes = "old";
  EXPECT_EQ(ReadTicBytes(dir + "FIFO.TIC", bytes).value, file_ops::kNotRegularErrno);
  EXPECT_EQ(ReadTicBytes(dir + "GONE.TIC", bytes).value, ENOENT);
  host.WriteFile(dir + "A.TIC", kMinimal);
  file_faults::FailEvery(FileOp::kRead, Errno(EIO));
  EXPECT_EQ(ReadTicBytes(dir + "A.TIC", bytes).value, EIO);
  EXPECT_EQ(bytes, "");
}
