// --check --content and --test with a cache that is not the running user's
// alone: the run neither reads nor writes it, says so once, and finds what
// it finds without it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/host_builder.h"
#include "support/run_binary.h"

namespace {

constexpr uid_t kNobody = 65534;

struct Command {
  std::vector<std::string> args;
  const char* cache;  // the file it keeps its results in
};
const Command kCommands[] = {{{"--check", "--content"}, "content-hashes"}, {{"--test"}, "file-tests"}};

class CacheNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.MakeDir("C:\\ONE\\");
    host.WriteAreas({{"One", "C:\\ONE\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    std::vector<std::string> entries;
    for (const char* name : {"COPY1.ZIP", "COPY2.ZIP"}) {
      std::string why;
      ASSERT_TRUE(WriteArchive(host.HostPath(std::string("C:\\ONE\\") + name), "zip",
                               {{"README.TXT", "the same bytes"}}, {}, &why))
          << why;
      entries.push_back(EntryLine(name, 200, "05-17-96", "A copy"));
    }
    // Both copies alike to the byte: libarchive writes the time of now.
    host.WriteFile("C:\\ONE\\COPY2.ZIP", host.ReadFile("C:\\ONE\\COPY1.ZIP"));
    host.WriteListing("C:\\ONE\\SFFILES.BBS", {}, entries);
    host.WriteFile("victim", "root's own file");
    host.MakeDir("cache/orvanto");
    ASSERT_EQ(chmod(host.HostPath("cache/orvanto").c_str(), 0700), 0);
  }
  BinaryOutcome Run(std::vector<std::string> args) {
    return RunBinary(ORVANTO_BINARY, host.root(), args,
                     {"XDG_CACHE_HOME=" + host.root() + "/cache", "LC_ALL=C"});
  }
  // Each command run with the cache as the test left it and with none:
  // the same findings, and the one line that says why the cache was not
  // used.
  void ExpectRefused(const std::string& why) {
    for (const Command& c : kCommands) {
      SCOPED_TRACE(c.cache);
      std::vector<std::string> no_cache = c.args;
      no_cache.push_back("--no-cache");
      BinaryOutcome without = Run(no_cache);
      ASSERT_LE(without.status, 1) << without.err;
      ASSERT_EQ(without.err, "");
      BinaryOutcome o = Run(c.args);
      EXPECT_EQ(o.status, without.status);
      EXPECT_EQ(o.out, without.out);
      EXPECT_EQ(o.err, "orvanto: " + why + ": the run goes on without the cache\n");
      EXPECT_EQ(host.ReadFile("victim"), "root's own file");
      // Nothing written in the folder: what was there (a link, or nothing)
      // is there still.
      struct stat st;
      const std::string kept = host.HostPath("cache/orvanto/" + std::string(c.cache));
      EXPECT_TRUE(lstat(kept.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) << kept;
    }
  }

  HostBuilder host;
};

}  // namespace

TEST_F(CacheNotice, AFolderOthersMayWriteInIsNotUsed) {
  ASSERT_EQ(chmod(host.HostPath("cache/orvanto").c_str(), 0777), 0);
  ExpectRefused(host.root() + "/cache/orvanto can be written by others");
}

// The attack: a HOME that another user owns, whose links in the cache
// folder lead to a file of root's.
TEST_F(CacheNotice, AnotherUsersFolderAndLinksAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the folder and links to another user";
  const std::string folder = host.HostPath("cache/orvanto");
  for (const Command& c : kCommands) {
    const std::string link = folder + "/" + c.cache;
    ASSERT_EQ(symlink(host.HostPath("victim").c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  ExpectRefused(folder + " belongs to another user");
}
