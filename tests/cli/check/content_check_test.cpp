// --check --content: files of the same size and the same bytes, across
// areas and within one, and the cache that spares a later run the reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "listing/area_scan.h"
#include "cli/check/content_check.h"
#include "platform/seam/file_ops.h"
#include "support/host_builder.h"
#include "support/run_binary.h"

namespace {

// Bytes of the given size that differ with seed.
std::string Bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

class ContentCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    const std::string same = Bytes(4096, 1);
    Put("C:\\ONE\\", "SAME1.ZIP", same);
    Put("C:\\ONE\\", "EQSIZE1.ZIP", Bytes(5000, 2));
    Put("C:\\ONE\\", "ALONE.ZIP", Bytes(777, 3));
    Put("C:\\TWO\\", "EQSIZE2.ZIP", Bytes(5000, 4));
    Put("C:\\TWO\\", "SAME2.ZIP", same);
    Put("C:\\TWO\\", "SAME3.ZIP", same);
    for (const auto& [dir, entries] : listings) host.WriteListing(dir + "SFFILES.BBS", {}, entries);
  }
  void Put(const std::string& dir, const std::string& name, const std::string& bytes) {
    host.WriteFile(dir + name, bytes);
    listings[dir].push_back(EntryLine(name, bytes.size(), "01-01-96", "A file"));
  }
  BinaryOutcome Check(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--check", "--content"};
    args.insert(args.end(), more.begin(), more.end());
    return RunBinary(ORVANTO_BINARY, host.root(), args,
                     {"XDG_CACHE_HOME=" + host.root() + "/cache"});
  }
  std::string CachePath() const { return host.root() + "/cache/orvanto/content-hashes"; }

  HostBuilder host;
  std::map<std::string, std::vector<std::string>> listings;
};

const char kThreeCopies[] =
    "2\tsame-content\tSAME2.ZIP\tsame as SAME1.ZIP in area 1\n"
    "2\tsame-content\tSAME3.ZIP\tsame as SAME1.ZIP in area 1\n";

}  // namespace

TEST_F(ContentCheck, CopiesOfEqualBytesAreReportedOncePerFurtherCopyAndEqualSizesAloneAreNot) {
  BinaryOutcome o = Check();
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, kThreeCopies);
  EXPECT_EQ(o.err, "");
  // Within the areas named only; and without --content no such finding.
  BinaryOutcome two = Check({"2"});
  EXPECT_EQ(two.out, "2\tsame-content\tSAME3.ZIP\tsame as SAME2.ZIP in area 2\n");
  BinaryOutcome plain = RunBinary(ORVANTO_BINARY, host.root(), {"--check"},
                                  {"XDG_CACHE_HOME=" + host.root() + "/cache"});
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(plain.out, "");
  // Of a size met once, a file is never read, so never kept either: five
  // files were hashed.
  const std::string cache = host.ReadFile(CachePath());
  EXPECT_EQ(std::count(cache.begin(), cache.end(), '\n'), 1 + 5) << cache;
}

TEST_F(ContentCheck, ASecondRunTakesTheHashesOfUnchangedFilesFromTheCacheUnlessItIsDamaged) {
  ASSERT_EQ(Check().out, kThreeCopies);
  // SAME3.ZIP gets other bytes of its size, and its time back: to the
  // cache it is the file it was, so only a read could tell.
  const std::string path = host.HostPath("C:\\TWO\\SAME3.ZIP");
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  host.WriteFile("C:\\TWO\\SAME3.ZIP", Bytes(4096, 9));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(Check().out, kThreeCopies) << "the files were read again";
  const std::string two_copies = "2\tsame-content\tSAME2.ZIP\tsame as SAME1.ZIP in area 1\n";
  EXPECT_EQ(Check({"--no-cache"}).out, two_copies);
  // A byte of the cache changed: the whole file is refused, the files are
  // read, and the cache is written anew.
  std::string cache = host.ReadFile(CachePath());
  cache[cache.size() - 3] ^= 1;
  host.WriteFile(CachePath(), cache);
  BinaryOutcome damaged = Check();
  EXPECT_EQ(damaged.out, two_copies);
  EXPECT_EQ(damaged.err, "");
  EXPECT_NE(host.ReadFile(CachePath()), cache);
  EXPECT_EQ(Check().out, two_copies);
}

// A file the cache knows as the directory scan saw it is not even opened:
// the second run opens the cache (its folder and its file) and nothing else.
TEST(ContentCache, ACachedRunOpensNoneOfTheFilesItHashedBefore) {
  HostBuilder host;
  host.MapDrive('C');
  const std::string same = Bytes(3000, 5);
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) host.WriteFile(std::string("C:\\D\\") + name, same);
  const std::string dir = host.HostPath("C:\\D\\");
  const char* old = std::getenv("XDG_CACHE_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CACHE_HOME", (host.root() + "/cache").c_str(), 1);
  ContentFiles files;
  for (const DosDirEntry& file : ScanDirectory(dir).files) files.Add(1, dir + "/", file);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(FindSameContent(files, true).size(), 2u);
  std::vector<FileOp> trace;
  file_faults::FailNth(0, Errno());
  file_faults::Trace(&trace);
  const std::vector<SameContent> again = FindSameContent(files, true);
  file_faults::Trace(nullptr);
  file_faults::Reset();
  if (old)
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].first_name, "A.ZIP");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), FileOp::kOpen), 2);
}
