#include "describe/read_through.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "support/archive_builder.h"
#include "support/host_builder.h"

// A finding as it reads, when a comparison fails.
static void PrintTo(const ArchiveFinding& f, std::ostream* os) {
  *os << "{" << f.kind << ", \"" << f.entry << "\", \"" << f.detail << "\"}";
}

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

const std::vector<ArchiveMember> kMembers = {{"File_Id.Diz", "A tool\r\n"},
                                             {"DATA.BIN", Noise(20000, 3)}};

std::string Flipped(std::string bytes, std::size_t at, unsigned char bits = 0x01) {
  bytes.at(at) = static_cast<char>(bytes[at] ^ bits);
  return bytes;
}

// A gzip member's trailer: its CRC-32, then its length, four bytes each.
std::string CrcFlipped(const std::string& gzip) { return Flipped(gzip, gzip.size() - 8); }
std::string LengthFlipped(const std::string& gzip) { return Flipped(gzip, gzip.size() - 4); }

// The second local header of a ZIP, where its entry's record starts.
std::size_t SecondLocalHeader(const std::string& zip) {
  return zip.find(std::string("PK\x03\x04", 4), 4);
}

class ReadThroughTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return host_.root() + "/" + name; }
  std::string Written(const std::string& format, const std::vector<ArchiveMember>& members,
                      const ArchiveOptions& options = {}) {
    std::string why;
    EXPECT_TRUE(WriteArchive(Path("written"), format, members, options, &why)) << why;
    return host_.ReadFile("written");
  }
  // The test of the bytes, in this process, with the cap given.
  ArchiveTestResult Test(const std::string& bytes, uint64_t cap = 64 * kMiB) {
    std::ofstream(Path("tested"), std::ios::binary) << bytes;
    int fd = open(Path("tested").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    ArchiveTestResult result = TestOpenArchiveFile(fd, {cap, 60000});
    close(fd);
    return result;
  }

  HostBuilder host_;
};

using Findings = std::vector<ArchiveFinding>;

}  // namespace

// libarchive's gzip filter reads past each member's trailer without a look:
// the CRC and the length are held against it here.
TEST_F(ReadThroughTest, AGzipMemberWhoseCrcOrLengthIsWrongIsDamaged) {
  const std::string text = Noise(50000, 4);
  const std::string tar = Written("ustar", kMembers);
  const struct {
    const char* what;
    std::string bytes;
    Findings findings;
  } cases[] = {
      {"a plain gzip", GzipBytes(text), {}},
      {"two members", GzipBytes(text) + GzipBytes("more\n"), {}},
      {"a tar.gz", GzipBytes(tar), {}},
      // What follows the last member is left alone, as gzip leaves it.
      {"zeros after the member", GzipBytes(text) + std::string(1000, '\0'), {}},
      {"a plain gzip, its CRC wrong", CrcFlipped(GzipBytes(text)), {{kDamagedArchive, "", "gzip bad CRC"}}},
      {"a plain gzip, its length wrong", LengthFlipped(GzipBytes(text)),
       {{kDamagedArchive, "", "gzip bad length"}}},
      {"a tar.gz, its CRC wrong", CrcFlipped(GzipBytes(tar)), {{kDamagedArchive, "", "gzip bad CRC"}}},
      {"the second member's CRC wrong", GzipBytes(text) + CrcFlipped(GzipBytes("more\n")),
       {{kDamagedArchive, "", "gzip bad CRC"}}},
      {"the first member's CRC wrong", CrcFlipped(GzipBytes(text)) + GzipBytes("more\n"),
       {{kDamagedArchive, "", "gzip bad CRC"}}},
  };
  for (const auto& c : cases) {
    ArchiveTestResult result = Test(c.bytes);
    EXPECT_TRUE(result.tested) << c.what << ": " << result.why;
    EXPECT_EQ(result.findings, c.findings) << c.what;
  }
}

// A format ends where it says it does (a tar at its zero blocks; a stream
// of zeros is an empty tar), but the compressed stream under it is read to
// its own end, within the cap, whatever compresses it.
TEST_F(ReadThroughTest, ACompressedStreamIsReadToItsEndWithinTheCap) {
  const std::string tar = Written("ustar", kMembers);
  const std::string zeros(8 * kMiB, '\0');
  struct Case {
    std::string what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"gzip of zeros", GzipBytes("", 8 * kMiB)},
      {"a tar.gz and zeros", GzipBytes(tar, 8 * kMiB)},
  };
  for (const char* filter : {"xz", "bzip2"}) {
    std::string why;
    if (WriteArchive(Path("stream"), "raw", {{"data", tar + zeros}}, {filter, "", ""}, &why))
      cases.push_back({std::string("a tar and zeros through ") + filter, host_.ReadFile("stream")});
    else
      ADD_FAILURE() << filter << ": " << why;
  }
  for (const Case& c : cases) {
    ArchiveTestResult result = Test(c.bytes, 1 * kMiB);
    EXPECT_TRUE(result.tested) << c.what << ": " << result.why;
    EXPECT_EQ(result.findings, (Findings{{kDamagedArchive, "", "unpacks past the limit"}})) << c.what;
    result = Test(c.bytes, 16 * kMiB);
    EXPECT_EQ(result.findings, Findings{}) << c.what << " under a cap it stays within";
  }
}

// The end of an xz or bzip2 stream, past the tar's end (bytes a tar
// reader never looks at), carries the stream's check.
TEST_F(ReadThroughTest, DamagePastATarsEndIsFound) {
  const std::string tar = Written("ustar", kMembers) + Noise(1 * kMiB, 5);
  for (const char* filter : {"xz", "bzip2"}) {
    std::string why;
    ASSERT_TRUE(WriteArchive(Path("stream"), "raw", {{"data", tar}}, {filter, "", ""}, &why)) << why;
    const std::string stream = host_.ReadFile("stream");
    ASSERT_TRUE(Test(stream).findings.empty()) << filter;
    ArchiveTestResult result = Test(stream.substr(0, stream.size() - 16));
    EXPECT_TRUE(result.tested) << filter << ": " << result.why;
    ASSERT_EQ(result.findings.size(), 1u) << filter;
    EXPECT_EQ(result.findings[0].kind, kDamagedArchive) << filter;
    EXPECT_EQ(result.findings[0].entry, "") << filter;
    EXPECT_FALSE(result.findings[0].detail.empty()) << filter;
  }
}

// A ZIP's local header that is broken is damage: one that claims an
// encryption its record in the directory does not, and one that cannot be
// read after an encrypted entry.
TEST_F(ReadThroughTest, ABrokenLocalHeaderInAZipIsDamageNotEncryption) {
  const std::string stored = Written("zip", kMembers, {"", "zip:compression=store", ""});
  const std::size_t second = SecondLocalHeader(stored);
  ASSERT_NE(second, std::string::npos);
  const std::string locked = Written("zip", kMembers, {"", "zip:encryption=zipcrypt", "secret"});
  const std::size_t second_locked = SecondLocalHeader(locked);
  ASSERT_NE(second_locked, std::string::npos);
  const std::string claim = "broken local header: it says encrypted, the directory does not";
  const struct {
    const char* what;
    std::string bytes;
    Findings findings;
  } cases[] = {
      {"the flag of encryption set", Flipped(stored, second + 6), {{kDamagedArchive, "DATA.BIN", claim}}},
      {"the flag of strong encryption set", Flipped(stored, second + 6, 0x40),
       {{kDamagedArchive, "DATA.BIN", claim}}},
      {"the first entry's flag set", Flipped(stored, 6), {{kDamagedArchive, "File_Id.Diz", claim}}},
      {"a locked zip whole", locked, {{kEncrypted, "File_Id.Diz", "needs a password"}}},
      {"a locked zip, its second header broken", Flipped(locked, second_locked + 2),
       {{kEncrypted, "File_Id.Diz", "needs a password"}, {kDamagedArchive, "File_Id.Diz", "Damaged Zip archive"}}},
  };
  for (const auto& c : cases) {
    ArchiveTestResult result = Test(c.bytes);
    EXPECT_TRUE(result.tested) << c.what << ": " << result.why;
    EXPECT_EQ(result.findings, c.findings) << c.what;
  }
}
