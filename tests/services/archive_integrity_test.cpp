#include "services/archive_integrity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "services/archive_formats.h"
#include "services/reader_process.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"

namespace {

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

const std::vector<ArchiveMember> kMembers = {{"File_Id.Diz", "A tool\r\n"},
                                             {"DATA.BIN", Noise(20000, 1)}};

class ArchiveTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return host_.root() + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Bytes(const std::string& name) { return host_.ReadFile(name); }
  // The file with one byte of DATA.BIN's stored bytes turned over.
  void FlipInData(const std::string& name) {
    std::string bytes = Bytes(name);
    std::size_t at = bytes.find(kMembers[1].bytes.substr(0, 64));
    ASSERT_NE(at, std::string::npos) << name;
    bytes[at + 1000] = static_cast<char>(bytes[at + 1000] ^ 0x20);
    Put(name, bytes);
  }
  void Written(const std::string& name, const std::string& format, const ArchiveOptions& options = {},
               const std::vector<ArchiveMember>& members = kMembers) {
    std::string why;
    ASSERT_TRUE(WriteArchive(Path(name), format, members, options, &why)) << why;
  }
  void Archived(const std::string& name, const std::string& program, const std::vector<std::string>& args) {
    std::string why;
    ASSERT_TRUE(WriteWithArchiver(Path(name), program, args, kMembers, &why)) << why;
  }
  ArchiveTestResult Test(const std::string& name, long ms = 60000) {
    struct stat st;
    uint64_t size = stat(Path(name).c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return TestArchive(Path(name), {UnpackCapFor(size), ms});
  }

  HostBuilder host_;
};

}  // namespace

TEST(ArchiveTestLimits, TheCapAndTheExtensions) {
  constexpr uint64_t kMiB = 1024 * 1024;
  EXPECT_EQ(UnpackCapFor(0), 100 * kMiB);
  EXPECT_EQ(UnpackCapFor(1000), 100 * kMiB + 200000);
  EXPECT_EQ(UnpackCapFor(10 * kMiB), 2100 * kMiB);
  EXPECT_EQ(UnpackCapFor(20 * kMiB), 4096 * kMiB);
  EXPECT_EQ(UnpackCapFor(UINT64_MAX), 4096 * kMiB);
  for (const char* name : {"A.ZIP", "a.arj", "B.LZH", "B.LHA", "C.RAR", "D.ARC", "D.PAK", "E.ZOO",
                           "F.7Z", "G.CAB", "H.GZ", "I.TGZ", "x.Zoo"})
    EXPECT_TRUE(HasArchiveExtension(name)) << name;
  for (const char* name : {"README.TXT", "ZIP", "A.ZIPX", "GAME.EXE", "A.TAR", "A.GZ.BAK"})
    EXPECT_FALSE(HasArchiveExtension(name)) << name;
}

TEST_F(ArchiveTest, GoodArchivesOfEveryFormatHaveNoFinding) {
  Written("DEFLATE.ZIP", "zip");
  Written("PAX.TGZ", "pax", {"gzip", "", ""});
  Written("PLAIN.GZ", "raw", {"gzip", "", ""}, {{"data", "plain text\n"}});
  Archived("SEVEN.7Z", "/usr/bin/7z", {"a", "-bd"});
  Archived("GOOD.ARJ", "/usr/bin/arj", {"a", "-y"});
  Put("GOOD.ARC", StoredArcBytes(kMembers));
  Put("GOOD.PAK", StoredArcBytes(kMembers));
  Put("GOOD.ZOO", StoredZooBytes(kMembers));
  Put("GOOD.LZH", StoredLzhBytes(kMembers));
  for (const char* name : {"DEFLATE.ZIP", "PAX.TGZ", "PLAIN.GZ", "SEVEN.7Z", "GOOD.ARJ", "GOOD.ARC",
                           "GOOD.PAK", "GOOD.ZOO", "GOOD.LZH"}) {
    ArchiveTestResult result = Test(name);
    EXPECT_TRUE(result.tested) << name << ": " << result.why;
    EXPECT_EQ(result.findings, std::vector<ArchiveFinding>{}) << name;
  }
}

TEST_F(ArchiveTest, DamageEncryptionAndWhatIsNoArchive) {
  Written("FLIPPED.ZIP", "zip", {"", "zip:compression=store", ""});
  FlipInData("FLIPPED.ZIP");
  Archived("FLIPPED.ARJ", "/usr/bin/arj", {"a", "-y", "-m0"});
  FlipInData("FLIPPED.ARJ");
  Put("FLIPPED.ARC", StoredArcBytes(kMembers));
  FlipInData("FLIPPED.ARC");
  Put("FLIPPED.ZOO", StoredZooBytes(kMembers));
  FlipInData("FLIPPED.ZOO");
  Put("FLIPPED.LZH", StoredLzhBytes(kMembers));
  FlipInData("FLIPPED.LZH");
  Archived("FLIPPED.7Z", "/usr/bin/7z", {"a", "-bd", "-m0=Copy"});
  FlipInData("FLIPPED.7Z");
  // Cut where its directory starts: every entry is whole, the end is gone.
  Written("NODIR.ZIP", "zip");
  const std::string zip = Bytes("NODIR.ZIP");
  Put("NODIR.ZIP", zip.substr(0, zip.find("PK\x01\x02")));
  Put("HALF.ZIP", zip.substr(0, zip.size() / 2));
  Archived("HALF.ARJ", "/usr/bin/arj", {"a", "-y"});
  Put("HALF.ARJ", Bytes("HALF.ARJ").substr(0, Bytes("HALF.ARJ").size() / 2));
  Written("LOCKED.ZIP", "zip", {"", "zip:encryption=zipcrypt", "secret"});
  Archived("LOCKED.ARJ", "/usr/bin/arj", {"a", "-y", "-gsecret"});
  Put("TEXT.ZIP", "This is not an archive.\r\n");
  Put("TEXT.ARJ", "Nor is this.\r\n");
  ASSERT_EQ(mkfifo(Path("PIPE.ZIP").c_str(), 0644), 0);

  const struct {
    const char* name;
    const char* kind;
    const char* entry;
    std::string detail;  // its start, where the reader's word holds numbers
  } cases[] = {
      {"FLIPPED.ZIP", kDamagedArchive, "DATA.BIN", "ZIP bad CRC: "},
      {"FLIPPED.ARJ", kDamagedArchive, "DATA.BIN", "Checksum failed!"},
      {"FLIPPED.ARC", kDamagedArchive, "DATA.BIN", "Checksum failed!"},
      {"FLIPPED.ZOO", kDamagedArchive, "DATA.BIN", "Checksum failed!"},
      {"FLIPPED.LZH", kDamagedArchive, "DATA.BIN", "LHa data CRC error"},
      {"FLIPPED.7Z", kDamagedArchive, "DATA.BIN", "7-Zip bad CRC: "},
      {"NODIR.ZIP", kDamagedArchive, "", "cut short: the directory at its end is missing"},
      {"HALF.ZIP", kDamagedArchive, "", "cut short: the directory at its end is missing"},
      {"HALF.ARJ", kDamagedArchive, "DATA.BIN", "Checksum failed!"},
      {"LOCKED.ZIP", kEncrypted, "File_Id.Diz", "needs a password"},
      {"LOCKED.ARJ", kEncrypted, "File_Id.Diz", "needs a password"},
      {"TEXT.ZIP", kNotAnArchive, "", "no archive format libarchive or lsar reads"},
      {"TEXT.ARJ", kNotAnArchive, "", "no archive format libarchive or lsar reads"},
      {"PIPE.ZIP", kNotAnArchive, "", "not a regular file"},
  };
  for (const auto& c : cases) {
    ArchiveTestResult result = Test(c.name);
    ASSERT_TRUE(result.tested) << c.name << ": " << result.why;
    ASSERT_EQ(result.findings.size(), 1u) << c.name;
    const ArchiveFinding& f = result.findings[0];
    EXPECT_EQ(f.kind, c.kind) << c.name;
    EXPECT_EQ(f.entry, c.entry) << c.name;
    EXPECT_EQ(f.detail.substr(0, c.detail.size()), c.detail) << c.name << ": " << f.detail;
  }
}

// A small zip that unpacks to far more than its cap is stopped by the cap,
// long before its time is up, and nothing is written anywhere.
TEST_F(ArchiveTest, ABombIsStoppedAtTheCap) {
  Written("BOMB.ZIP", "zip", {"", "zip:compression-level=9", ""},
          {{"FILE_ID.DIZ", "Harmless\r\n"}, {"ZEROS.BIN", std::string(160u << 20, '\0')}});
  struct stat st;
  ASSERT_EQ(stat(Path("BOMB.ZIP").c_str(), &st), 0);
  ASSERT_LT(UnpackCapFor(static_cast<uint64_t>(st.st_size)), 160u << 20);
  ArchiveTestResult result = Test("BOMB.ZIP", 30000);
  ASSERT_TRUE(result.tested) << result.why;
  EXPECT_EQ(result.findings,
            (std::vector<ArchiveFinding>{{kDamagedArchive, "ZEROS.BIN", "unpacks past the limit"}}));
}

TEST_F(ArchiveTest, TheAnswerReadsBackAndAnUntestedOneSaysWhy) {
  ArchiveTestResult result;
  result.tested = true;
  result.findings = {{kDamagedArchive, "A\tB\nC", "bad\ncrc"}, {kEncrypted, "", "x"}};
  ArchiveTestResult back;
  ASSERT_TRUE(ParseTestMessage(TestMessage(result), back));
  EXPECT_TRUE(back.tested);
  EXPECT_EQ(back.findings, (std::vector<ArchiveFinding>{{kDamagedArchive, "A B C", "bad crc"},
                                                        {kEncrypted, "", "x"}}));
  ArchiveTestResult untested;
  untested.why = kNoOutsideReaders;
  ASSERT_TRUE(ParseTestMessage(TestMessage(untested), back));
  EXPECT_FALSE(back.tested);
  EXPECT_EQ(back.why, kNoOutsideReaders);
  for (const char* body : {"", "X", "T\nwrong-kind\t\tx", "T\ndamaged-archive only"})
    EXPECT_FALSE(ParseTestMessage(FramedMessage(body), back)) << body;
}

// The one reader of a run that hangs is killed at the deadline, one that
// crashes or is missing leaves the archive untested; the next archive gets
// a reader of its own again.
TEST_F(ArchiveTest, AReaderThatHangsOrCrashesIsReplacedForTheNextArchive) {
  Written("GOOD.ZIP", "zip");
  const struct {
    const char* script;
    bool tested;
    std::vector<ArchiveFinding> findings;
  } cases[] = {
      {"exec sleep 600", true, {{kDamagedArchive, "", TimeLimitDetail(100)}}},
      {"kill -SEGV $$", false, {}},
      {"printf 'garbage'", false, {}},
      {nullptr, false, {}},
  };
  for (const auto& c : cases) {
    const std::string reader = host_.root() + "/reader";
    unlink(reader.c_str());
    if (c.script) {
      std::ofstream(reader) << "#!/bin/sh\n" << c.script << "\n";
      chmod(reader.c_str(), 0755);
    }
    UseDescribeProgram(reader);
    ArchiveTestResult result = TestArchive(Path("GOOD.ZIP"), {UnpackCapFor(0), 100});
    UseDescribeProgram(ORVANTO_DESCRIBE_BINARY);
    EXPECT_EQ(result.tested, c.tested) << (c.script ? c.script : "missing");
    EXPECT_EQ(result.findings, c.findings) << (c.script ? c.script : "missing");
    if (!c.tested) EXPECT_EQ(result.why, "the archive reader failed");
    ArchiveTestResult good = Test("GOOD.ZIP");
    EXPECT_TRUE(good.tested) << good.why;
    EXPECT_TRUE(good.findings.empty());
  }
}
