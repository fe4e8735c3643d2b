#include "services/result_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/seam/file_ops.h"
#include "support/scratch_dir_test.h"
#include "support/temp_leftovers.h"

namespace {

// Sets an environment variable for the test's length.
class EnvSetting {
 public:
  EnvSetting(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvSetting() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A file's status as the cache keys it, made up.
struct stat FileStatus(ino_t inode, off_t size, time_t seconds, long nanoseconds) {
  struct stat st = {};
  st.st_dev = 2049;
  st.st_ino = inode;
  st.st_size = size;
  st.st_mtim.tv_sec = seconds;
  st.st_mtim.tv_nsec = nanoseconds;
  return st;
}

const struct stat kOne = FileStatus(11, 1000, 1700000000, 123456789);
const struct stat kTwo = FileStatus(12, 2000, 1700000001, 5);

}  // namespace

class ResultCacheTest : public ScratchDirTest {
 protected:
  std::string CachePath() const { return dir + "cache/orvanto/test"; }
  EnvSetting xdg{"XDG_CACHE_HOME", (host.root() + "/d/cache").c_str()};
};

TEST_F(ResultCacheTest, WhatASavedCacheHoldsIsFoundByTheNextRunForTheSameFileAndKeyOnly) {
  {
    ResultCache cache("test", true);
    EXPECT_EQ(cache.path(), CachePath());
    EXPECT_EQ(cache.Find(kOne, "xxh3"), nullptr);
    cache.Put(kOne, "xxh3", "first value");
    // Any bytes, a line end and the record's own marks among them.
    cache.Put(kTwo, "scan \n 7 ", std::string("two\n\0 3 lines", 13));
    ASSERT_TRUE(cache.Save());
  }
  ResultCache cache("test", true);
  ASSERT_NE(cache.Find(kOne, "xxh3"), nullptr);
  EXPECT_EQ(*cache.Find(kOne, "xxh3"), "first value");
  ASSERT_NE(cache.Find(kTwo, "scan \n 7 "), nullptr);
  EXPECT_EQ(*cache.Find(kTwo, "scan \n 7 "), std::string("two\n\0 3 lines", 13));
  struct Case {
    const char* what;
    struct stat st;
    const char* key;
  } const misses[] = {
      {"another key", kOne, "xxh3 "},
      {"another size", FileStatus(11, 1001, 1700000000, 123456789), "xxh3"},
      {"another nanosecond", FileStatus(11, 1000, 1700000000, 123456788), "xxh3"},
      {"another second", FileStatus(11, 1000, 1700000002, 123456789), "xxh3"},
      {"another inode", FileStatus(13, 1000, 1700000000, 123456789), "xxh3"},
  };
  for (const Case& c : misses) EXPECT_EQ(cache.Find(c.st, c.key), nullptr) << c.what;
}

TEST_F(ResultCacheTest, ARunKeepsTheEntriesOfFilesItDidNotLookAtAndAChangedFileReplacesItsOwn) {
  {
    ResultCache cache("test", true);
    cache.Put(kOne, "k", "one");
    cache.Put(kTwo, "k", "two");
    ASSERT_TRUE(cache.Save());
  }
  {
    ResultCache cache("test", true);
    cache.Put(FileStatus(12, 2500, 1700000009, 0), "k", "two changed");
    ASSERT_TRUE(cache.Save());
  }
  ResultCache cache("test", true);
  ASSERT_NE(cache.Find(kOne, "k"), nullptr);
  EXPECT_EQ(*cache.Find(kOne, "k"), "one");
  EXPECT_EQ(cache.Find(kTwo, "k"), nullptr);
  ASSERT_NE(cache.Find(FileStatus(12, 2500, 1700000009, 0), "k"), nullptr);
  EXPECT_EQ(*cache.Find(FileStatus(12, 2500, 1700000009, 0), "k"), "two changed");
  // The replaced entry is gone from the file, not kept beside the new one.
  EXPECT_EQ(host.ReadFile(CachePath()).find("\ntwo\n"), std::string::npos);
}

// A cache of thousands of records is read with one read; one whose records
// a hand put out of order, one of them twice, finds each record, the later
// of the two.
TEST_F(ResultCacheTest, ALargeCacheIsReadInOneReadAndOneOutOfOrderStillFindsItsRecords) {
  constexpr int kFiles = 3000;
  {
    ResultCache cache("test", true);
    for (int i = 0; i < kFiles; ++i)
      cache.Put(FileStatus(100 + i, 10 * i, 1700000000 + i, i), "k", "value " + std::to_string(i));
    ASSERT_TRUE(cache.Save());
  }
  {
    std::vector<FileOp> trace;
    file_faults::FailNth(0, Errno());
    file_faults::Trace(&trace);
    ResultCache cache("test", true);
    file_faults::Trace(nullptr);
    file_faults::Reset();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), FileOp::kRead), 1);
    for (int i = 0; i < kFiles; i += 7) {
      const std::string* found = cache.Find(FileStatus(100 + i, 10 * i, 1700000000 + i, i), "k");
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(*found, "value " + std::to_string(i));
    }
  }
  // The first record moved to the end, and the second written again after
  // it with another value.
  std::string bytes = host.ReadFile(CachePath());
  const std::size_t first = bytes.find('\n') + 1, second = bytes.find('\n', first) + 1;
  const std::string moved = bytes.substr(first, second - first);
  bytes.erase(first, second - first);
  bytes += moved;
  {
    ResultCache cache("test", true);
    cache.Put(FileStatus(101, 10, 1700000001, 1), "k", "value 1 again");
    ASSERT_TRUE(cache.Save());
  }
  const std::string saved = host.ReadFile(CachePath());
  const std::size_t at = saved.find("value 1 again");
  ASSERT_NE(at, std::string::npos);
  const std::size_t line = saved.rfind('\n', at) + 1;
  host.WriteFile(CachePath(), bytes + saved.substr(line, saved.find('\n', at) + 1 - line));
  ResultCache cache("test", true);
  for (int i : {0, 1, 2, kFiles - 1}) {
    const std::string* found = cache.Find(FileStatus(100 + i, 10 * i, 1700000000 + i, i), "k");
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found, i == 1 ? "value 1 again" : "value " + std::to_string(i)) << i;
  }
}

TEST_F(ResultCacheTest, ADamagedCacheOrOneOfAnotherVersionIsIgnoredWholeAndRebuiltBySave) {
  {
    ResultCache cache("test", true);
    cache.Put(kOne, "k", "one");
    cache.Put(kTwo, "k", "two");
    ASSERT_TRUE(cache.Save());
  }
  const std::string good = host.ReadFile(CachePath());
  const std::size_t second = good.find('\n', good.find('\n') + 1) + 1;  // the second record
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a value's byte flipped", good.substr(0, good.size() - 2) + "X\n"},
      {"a checksum's digit changed",
       good.substr(0, second) + (good[second] == '0' ? "1" : "0") + good.substr(second + 1)},
      {"cut inside the last record", good.substr(0, good.size() - 4)},
      {"the last line end missing", good.substr(0, good.size() - 1)},
      {"another version", "orvanto-result-cache 2" + good.substr(good.find('\n'))},
      {"no header", good.substr(good.find('\n') + 1)},
      {"a length past the end", good.substr(0, second) + "0000000000000000 1 2 3 4 999 1 k\n"},
  };
  for (const Case& c : cases) {
    host.WriteFile(CachePath(), c.bytes);
    ResultCache damaged("test", true);
    EXPECT_EQ(damaged.Find(kOne, "k"), nullptr) << c.what;
    EXPECT_EQ(damaged.Find(kTwo, "k"), nullptr) << c.what;
    ASSERT_TRUE(damaged.Save()) << c.what;
    EXPECT_EQ(host.ReadFile(CachePath()), "orvanto-result-cache 1\n") << c.what;
  }
}

TEST_F(ResultCacheTest, ADisabledCacheFindsNothingAndWritesNothing) {
  {
    ResultCache cache("test", true);
    cache.Put(kOne, "k", "one");
    ASSERT_TRUE(cache.Save());
  }
  const std::string saved = host.ReadFile(CachePath());
  ResultCache off("test", false);
  EXPECT_EQ(off.Find(kOne, "k"), nullptr);
  off.Put(kTwo, "k", "two");
  EXPECT_FALSE(off.Save());
  EXPECT_EQ(host.ReadFile(CachePath()), saved);
}

TEST_F(ResultCacheTest, TheCacheLiesUnderXdgCacheHomeElseUnderHomeAndItsFoldersAreMade) {
  const std::string home = dir + "home";
  EnvSetting home_setting("HOME", home.c_str());
  struct Case {
    const char* xdg;  // null: unset
    std::string path;
  } const cases[] = {
      {nullptr, home + "/.cache/orvanto/test"},
      {"", home + "/.cache/orvanto/test"},
      {"relative/cache", home + "/.cache/orvanto/test"},
      {"/nonexistent-orvanto-test/x", "/nonexistent-orvanto-test/x/orvanto/test"},
  };
  for (const Case& c : cases) {
    EnvSetting xdg_setting("XDG_CACHE_HOME", c.xdg);
    ResultCache cache("test", true);
    EXPECT_EQ(cache.path(), c.path) << (c.xdg ? c.xdg : "(unset)");
  }
  EnvSetting xdg_unset("XDG_CACHE_HOME", nullptr);
  ResultCache cache("test", true);
  cache.Put(kOne, "k", "one");
  ASSERT_TRUE(cache.Save());
  struct stat st;
  ASSERT_EQ(stat((home + "/.cache/orvanto").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(host.Exists(home + "/.cache/orvanto/test"));
}

TEST_F(ResultCacheTest, ASaveThatCannotWriteSaysSoAndLeavesNoTemporaryFile) {
  host.WriteFile(dir + "cache", "a file where the folder should be");
  ResultCache cache("test", true);
  cache.Put(kOne, "k", "one");
  EXPECT_FALSE(cache.Save());
  EXPECT_EQ(host.ReadFile(dir + "cache"), "a file where the folder should be");
}

// The cache is the running user's alone, or it is not used: as root with
// another user's HOME (sudo -E, a crontab's HOME), that user could plant
// the results the run believes, or a link that makes it write elsewhere.
TEST_F(ResultCacheTest, ACacheSomeoneElseCouldWriteIsNeitherReadNorWritten) {
  constexpr uid_t kNobody = 65534;
  const bool root = geteuid() == 0;
  const std::string folder = dir + "cache/orvanto";
  const std::string elsewhere = dir + "elsewhere/";
  // A cache as a run leaves it, holding kOne.
  {
    ResultCache cache("test", true);
    cache.Put(kOne, "k", "one");
    ASSERT_TRUE(cache.Save());
  }
  const std::string good = host.ReadFile(CachePath());
  auto theirs = [&](const std::string& path) {
    ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path;
  };
  auto mode = [&](const std::string& path, mode_t m) {
    ASSERT_EQ(chmod(path.c_str(), m), 0) << path;
  };
  // A file the run must neither believe nor overwrite: a good cache too.
  auto root_file = [&] {
    host.MakeDir(elsewhere);
    host.WriteFile(elsewhere + "test", good);
    mode(elsewhere + "test", 0600);
  };
  struct Case {
    const char* what;
    bool needs_root;
    std::function<void()> set_up;
    std::string refusal;
    std::string untouched;  // the file that still holds good
  } const cases[] = {
      {"the folder is another user's", true, [&] { theirs(folder); },
       folder + " belongs to another user", CachePath()},
      {"its group may write the folder", false, [&] { mode(folder, 0770); },
       folder + " can be written by others", CachePath()},
      {"everyone may write the folder", false, [&] { mode(folder, 0703); },
       folder + " can be written by others", CachePath()},
      {"the file is another user's", true, [&] { theirs(CachePath()); },
       CachePath() + " belongs to another user", CachePath()},
      {"others may write the file", false, [&] { mode(CachePath(), 0602); },
       CachePath() + " can be written by others", CachePath()},
      {"the file is a link", false,
       [&] {
         root_file();
         ASSERT_EQ(unlink(CachePath().c_str()), 0);
         ASSERT_EQ(symlink((elsewhere + "test").c_str(), CachePath().c_str()), 0);
       },
       CachePath() + " is a symbolic link", elsewhere + "test"},
      // The attack itself: their folder, their link in it.
      {"another user's link in their folder", true,
       [&] {
         root_file();
         ASSERT_EQ(unlink(CachePath().c_str()), 0);
         ASSERT_EQ(symlink((elsewhere + "test").c_str(), CachePath().c_str()), 0);
         theirs(CachePath());
         theirs(folder);
       },
       folder + " belongs to another user", elsewhere + "test"},
      {"the folder is another user's link", true,
       [&] {
         root_file();
         mode(elsewhere, 0700);
         std::filesystem::remove_all(folder);
         ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
         theirs(folder);
       },
       folder + " is a symbolic link of another user", elsewhere + "test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !root) continue;
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(elsewhere);
    host.MakeDir(folder);
    mode(folder, 0700);
    host.WriteFile(CachePath(), good);
    mode(CachePath(), 0600);
    c.set_up();
    ResultCache cache("test", true);
    EXPECT_EQ(cache.Find(kOne, "k"), nullptr) << "read";
    EXPECT_EQ(cache.TakeRefusal(), c.refusal);
    EXPECT_EQ(cache.TakeRefusal(), "") << "said once";
    EXPECT_EQ(cache.path(), "");
    cache.Put(kTwo, "k", "two");
    EXPECT_FALSE(cache.Save());
    EXPECT_EQ(cache.TakeRefusal(), "");
    EXPECT_EQ(host.ReadFile(c.untouched), good) << "written";
  }
  if (!root) GTEST_SKIP() << "the cases of other users' folders, files and links need root";
}

TEST_F(ResultCacheTest, ACacheFolderThatIsTheUsersOwnLinkIsUsedAndNewFilesArePrivate) {
  const std::string elsewhere = dir + "elsewhere/";
  host.MakeDir(elsewhere);
  ASSERT_EQ(chmod(elsewhere.c_str(), 0700), 0);
  host.MakeDir(dir + "cache");
  ASSERT_EQ(symlink(elsewhere.c_str(), (dir + "cache/orvanto").c_str()), 0);
  mode_t old = umask(0);
  {
    ResultCache cache("test", true);
    cache.Put(kOne, "k", "one");
    ASSERT_TRUE(cache.Save());
    EXPECT_EQ(cache.TakeRefusal(), "");
  }
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((elsewhere + "test").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ResultCache cache("test", true);
  ASSERT_NE(cache.Find(kOne, "k"), nullptr);
  EXPECT_EQ(*cache.Find(kOne, "k"), "one");
}

TEST_F(ResultCacheTest, ASaveRemovesWhatAKilledSaveLeftAndKeepsALiveOnesFile) {
  {
    ResultCache cache("test", true);
    cache.Put(kOne, "k", "one");
    ASSERT_TRUE(cache.Save());
  }
  const std::string folder = dir + "cache/orvanto/";
  const std::string stale = LeaveStaleTemp(folder, "cache");
  LiveTemp live(folder, "cache");
  ASSERT_TRUE(live.held());
  ResultCache cache("test", true);
  cache.Put(kTwo, "k", "two");
  ASSERT_TRUE(cache.Save());
  EXPECT_FALSE(host.Exists(stale));
  EXPECT_TRUE(host.Exists(live.path()));
}
