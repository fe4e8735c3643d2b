#include "platform/durable/file_transactions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/folder_walk.h"
#include "support/scratch_dir_test.h"

namespace {

// The operation of a good run's trace that a case makes fail: the first or
// the last of its kind.
long NthOf(const std::vector<FileOp>& trace, FileOp op, bool last) {
  long n = 0;
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i] == op && (n == 0 || last)) n = static_cast<long>(i) + 1;
  return n;
}

// Every name in a directory, hidden ones included, in order.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Where the hook below plants a file, while the copy is under way.
std::string g_planted;
void PlantFile() {
  int fd = open(g_planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    (void)!write(fd, "planted", 7);
    close(fd);
  }
}

}  // namespace

class FileTransactions : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    from = dir + "from/";
    to = dir + "to/";
    host.MakeDir(from);
    host.MakeDir(to);
    host.WriteFile(from + "A.ZIP", bytes);
  }
  std::string from, to;
  const std::string bytes = std::string(200000, 'a') + "end";
};

TEST_F(FileTransactions, APlacedCopyTakesItsNameOnlyWhenWholeOnDisk) {
  std::vector<FileOp> trace;
  file_faults::Trace(&trace);
  PlaceResult placed = PlaceCopy(from + "A.ZIP", to + "A.ZIP");
  file_faults::Reset();
  EXPECT_TRUE(placed.ok());
  EXPECT_EQ(placed.err.value, 0);
  EXPECT_EQ(host.ReadFile(to + "A.ZIP"), bytes);
  EXPECT_EQ(host.ReadFile(from + "A.ZIP"), bytes);
  EXPECT_EQ(NamesIn(to), std::vector<std::string>{"A.ZIP"}) << "no hidden copy left";
  // The copy is forced to disk before its rename, the directory after it.
  const long renamed = NthOf(trace, FileOp::kRename, false);
  ASSERT_GT(renamed, 0);
  EXPECT_GT(renamed, NthOf(trace, FileOp::kFlush, false));
  EXPECT_GT(NthOf(trace, FileOp::kFlush, true), renamed);
}

TEST_F(FileTransactions, APlacedCopyNeverReplacesAName) {
  // There before the copy, and appearing while it is made.
  host.WriteFile(to + "A.ZIP", "kept");
  PlaceResult placed = PlaceCopy(from + "A.ZIP", to + "A.ZIP");
  EXPECT_EQ(placed.failed, PlaceFailure::kNameTaken);
  EXPECT_EQ(host.ReadFile(to + "A.ZIP"), "kept");

  std::vector<FileOp> trace;
  file_faults::Trace(&trace);
  ASSERT_TRUE(PlaceCopy(from + "A.ZIP", to + "B.ZIP").ok());
  file_faults::Reset();
  g_planted = to + "C.ZIP";
  file_faults::HookNth(NthOf(trace, FileOp::kRename, false), PlantFile);
  placed = PlaceCopy(from + "A.ZIP", to + "C.ZIP");
  file_faults::Reset();
  EXPECT_EQ(placed.failed, PlaceFailure::kNameTaken);
  EXPECT_EQ(placed.err.value, EEXIST);
  EXPECT_EQ(host.ReadFile(to + "C.ZIP"), "planted");
  EXPECT_EQ(NamesIn(to), (std::vector<std::string>{"A.ZIP", "B.ZIP", "C.ZIP"}));
}

TEST_F(FileTransactions, EachFailingStepOfAPlacedCopyIsNamedAndLeavesNoPartialFile) {
  struct Case {
    FileOp op;
    bool last;
    int err;
    PlaceFailure expected;
  } cases[] = {
      {FileOp::kOpen, false, EACCES, PlaceFailure::kLock},  // the directory, for its lock
      {FileOp::kLock, false, EIO, PlaceFailure::kLock},
      {FileOp::kWrite, false, ENOSPC, PlaceFailure::kNoSpace},
      {FileOp::kWrite, false, EIO, PlaceFailure::kWrite},
      {FileOp::kRename, false, EIO, PlaceFailure::kRename},
      {FileOp::kFlush, true, EIO, PlaceFailure::kSyncDirectory},
  };
  std::vector<FileOp> trace;
  file_faults::Trace(&trace);
  ASSERT_TRUE(PlaceCopy(from + "A.ZIP", to + "GOOD.ZIP").ok());
  file_faults::Reset();
  host.Remove(to + "GOOD.ZIP");
  for (const Case& c : cases) {
    long n = NthOf(trace, c.op, c.last);
    SCOPED_TRACE("operation " + std::to_string(n) + " errno " + std::to_string(c.err));
    ASSERT_GT(n, 0);
    file_faults::FailNth(n, Errno(c.err));
    PlaceResult placed = PlaceCopy(from + "A.ZIP", to + "A.ZIP");
    file_faults::Reset();
    EXPECT_EQ(placed.failed, c.expected);
    EXPECT_EQ(placed.err.value, c.err);
    EXPECT_EQ(host.ReadFile(from + "A.ZIP"), bytes);
    // Only a copy that has its name is left: whole, its directory unsynced.
    if (c.expected == PlaceFailure::kSyncDirectory) {
      EXPECT_EQ(host.ReadFile(to + "A.ZIP"), bytes);
      host.Remove(to + "A.ZIP");
    }
    EXPECT_EQ(NamesIn(to), std::vector<std::string>{});
  }
}

TEST_F(FileTransactions, AReplacementWritesANewFileOrTheOneALinkLeadsTo) {
  ReplaceResult replaced = ReplaceFile(dir + "NEW.LST", "one", "test");
  EXPECT_TRUE(replaced.ok());
  EXPECT_EQ(replaced.target, dir + "NEW.LST");
  EXPECT_EQ(host.ReadFile(dir + "NEW.LST"), "one");

  host.WriteFile(dir + "OLD.LST", "old");
  ASSERT_EQ(chmod((dir + "OLD.LST").c_str(), 0640), 0);
  ASSERT_EQ(symlink("OLD.LST", (dir + "LINK.LST").c_str()), 0);
  replaced = ReplaceFile(dir + "LINK.LST", "two", "test");
  EXPECT_TRUE(replaced.ok());
  EXPECT_EQ(replaced.target, dir + "OLD.LST");
  EXPECT_EQ(host.ReadFile(dir + "OLD.LST"), "two");
  struct stat st;
  ASSERT_EQ(lstat((dir + "LINK.LST").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link keeps working";
  ASSERT_EQ(stat((dir + "OLD.LST").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(NamesIn(dir),
            (std::vector<std::string>{"LINK.LST", "NEW.LST", "OLD.LST", "from", "to"}));
}

// The owner of the folder may link a file there to a file of its own; its
// link to a file of ours, or to a name where the replacement would create
// one of ours, is refused, and nothing is written.
TEST_F(FileTransactions, AReplacementThroughTheFolderOwnersLinkOnlyReachesItsOwnFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  constexpr uid_t kOwner = 65534;
  const std::string area = dir + "area/";
  host.MakeDir(area);
  host.WriteFile(to + "OURS", "ours");
  host.WriteFile(to + "THEIRS", "theirs");
  ASSERT_EQ(chown((to + "THEIRS").c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(chown(area.c_str(), kOwner, kOwner), 0);
  const struct {
    const char* link;
    const char* target;
    bool replaced;
  } cases[] = {{"OURS.LST", "OURS", false}, {"NEW.LST", "NEW", false}, {"THEIRS.LST", "THEIRS", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string link = area + c.link;
    ASSERT_EQ(symlink((to + c.target).c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kOwner, kOwner), 0);
    ReplaceResult replaced = ReplaceFile(link, "written", "test");
    if (c.replaced) {
      EXPECT_TRUE(replaced.ok());
      EXPECT_EQ(replaced.target, to + c.target);
    } else {
      EXPECT_EQ(replaced.failed, ReplaceFailure::kLookUp);
      EXPECT_EQ(replaced.err.value, EACCES);
    }
  }
  EXPECT_EQ(host.ReadFile(to + "OURS"), "ours");
  EXPECT_EQ(host.ReadFile(to + "THEIRS"), "written");
  EXPECT_EQ(NamesIn(to), (std::vector<std::string>{"OURS", "THEIRS"}));
  struct stat st;
  ASSERT_EQ(stat((to + "THEIRS").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
}

TEST_F(FileTransactions, AReadOnlyOrIrregularTargetIsNotReplaced) {
  host.WriteFile(dir + "RO.LST", "keep");
  ASSERT_EQ(chmod((dir + "RO.LST").c_str(), 0444), 0);
  ReplaceResult replaced = ReplaceFile(dir + "RO.LST", "new", "test");
  EXPECT_EQ(replaced.failed, ReplaceFailure::kReadOnly);
  EXPECT_EQ(replaced.err.value, EACCES);
  EXPECT_EQ(host.ReadFile(dir + "RO.LST"), "keep");
  EXPECT_EQ(ReplaceFile(to, "new", "test").failed, ReplaceFailure::kReadOnly);
  EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"RO.LST", "from", "to"}));
}

TEST_F(FileTransactions, EachFailingStepOfAReplacementIsNamedAndLeavesOneWholeFile) {
  struct Case {
    FileOp op;
    bool last;
    ReplaceFailure expected;
  } cases[] = {
      {FileOp::kStat, false, ReplaceFailure::kLookUp},  // the name's links
      {FileOp::kOpen, false, ReplaceFailure::kCreate},
      {FileOp::kWrite, false, ReplaceFailure::kWrite},
      {FileOp::kFlush, false, ReplaceFailure::kFlush},
      {FileOp::kRename, false, ReplaceFailure::kRename},
      {FileOp::kOpen, true, ReplaceFailure::kSyncDirectory},  // the directory
  };
  host.WriteFile(dir + "OLD.LST", "old");
  std::vector<FileOp> trace;
  file_faults::Trace(&trace);
  ASSERT_TRUE(ReplaceFile(dir + "OLD.LST", "old", "test").ok());
  file_faults::Reset();
  for (const Case& c : cases) {
    long n = NthOf(trace, c.op, c.last);
    SCOPED_TRACE("operation " + std::to_string(n));
    ASSERT_GT(n, 0);
    file_faults::FailNth(n, Errno(EIO));
    ReplaceResult replaced = ReplaceFile(dir + "OLD.LST", "new", "test");
    file_faults::Reset();
    EXPECT_EQ(replaced.failed, c.expected);
    EXPECT_EQ(replaced.err.value, EIO);
    // Once renamed, the new file is whole under the name; before, the old.
    const bool renamed = c.expected == ReplaceFailure::kSyncDirectory;
    EXPECT_EQ(host.ReadFile(dir + "OLD.LST"), renamed ? "new" : "old");
    EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"OLD.LST", "from", "to"}));
    host.WriteFile(dir + "OLD.LST", "old");
  }
}

TEST_F(FileTransactions, AReplacementInAHeldFolderStaysThereWhateverBecomesOfItsPath) {
  host.MakeDir(dir + "out");
  host.WriteFile(dir + "out/LIST.TXT", "old");
  Folder folder;
  ASSERT_EQ(WalkToFolder(dir + "out", false, folder).value, 0);
  // The folder's name now leads elsewhere, and a link waits in it.
  ASSERT_EQ(rename((dir + "out").c_str(), (dir + "moved").c_str()), 0);
  ASSERT_EQ(symlink("to", (dir + "out").c_str()), 0);
  ASSERT_EQ(symlink("../from/A.ZIP", (dir + "moved/LINK.TXT").c_str()), 0);
  ReplaceResult replaced = ReplaceFileIn(folder, "LIST.TXT", "new", "list");
  ASSERT_TRUE(replaced.ok()) << replaced.err.value;
  EXPECT_EQ(replaced.target, dir + "out/LIST.TXT") << "the path as the folder was reached";
  EXPECT_EQ(host.ReadFile(dir + "moved/LIST.TXT"), "new");
  EXPECT_EQ(NamesIn(to), std::vector<std::string>{});
  // A link at the name is not followed, nor replaced.
  replaced = ReplaceFileIn(folder, "LINK.TXT", "new", "list");
  EXPECT_EQ(replaced.failed, ReplaceFailure::kLookUp);
  EXPECT_EQ(replaced.err.value, EACCES);
  EXPECT_EQ(host.ReadFile(from + "A.ZIP"), bytes);
  // A new file takes the mode asked for, less the umask.
  ASSERT_TRUE(ReplaceFileIn(folder, "PRIVATE", "p", "cache", 0600).ok());
  struct stat st;
  ASSERT_EQ(stat((dir + "moved/PRIVATE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(NamesIn(dir + "moved"), (std::vector<std::string>{"LINK.TXT", "LIST.TXT", "PRIVATE"}));
}

// The file an operator names (--output) is never reached through another
// user's link, nor put in a folder where others could swap names.
TEST_F(FileTransactions, AnOperatorsFileIsWrittenOnlyWhereNobodyElseCanSteerIt) {
  constexpr uid_t kNobody = 65534;
  const bool root = geteuid() == 0;
  host.WriteFile(dir + "victim", "victim");
  auto folder = [&](const char* name, mode_t mode) {
    host.MakeDir(dir + name);
    ASSERT_EQ(chmod((dir + name).c_str(), mode), 0);
  };
  auto theirs = [&](const std::string& path) {
    ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path;
  };
  struct Case {
    const char* what;
    bool needs_root;
    std::function<void()> set_up;
    std::string path;
    ReplaceFailure failed;
    std::string target;  // what the result names
    std::string file;    // the file that holds the new bytes, or keeps its own
    std::string kept;    // its old bytes, when refused
  } const cases[] = {
      // The board's group shares its folders.
      {"a folder its group can write", false, [&] { folder("g", 0770); }, dir + "g/L.TXT",
       ReplaceFailure::kNone, dir + "g/L.TXT", dir + "g/L.TXT", ""},
      {"a folder everyone can write", false, [&] { folder("w", 0777); }, dir + "w/L.TXT",
       ReplaceFailure::kOpenFolder, dir + "w/", dir + "w/L.TXT", ""},
      {"a sticky one", false, [&] { folder("t", 01777); }, dir + "t/L.TXT", ReplaceFailure::kNone,
       dir + "t/L.TXT", dir + "t/L.TXT", ""},
      {"another user's file in a sticky one", true,
       [&] {
         folder("u", 01777);
         host.WriteFile(dir + "u/L.TXT", "theirs");
         theirs(dir + "u/L.TXT");
       },
       dir + "u/L.TXT", ReplaceFailure::kForeignFile, dir + "u/L.TXT", dir + "u/L.TXT", "theirs"},
      // Their folder, their link: what the rule for listings follows.
      {"another user's link at the name", true,
       [&] {
         folder("o", 0755);
         ASSERT_EQ(symlink((dir + "victim").c_str(), (dir + "o/L.TXT").c_str()), 0);
         theirs(dir + "o/L.TXT");
         theirs(dir + "o");
       },
       dir + "o/L.TXT", ReplaceFailure::kForeignLink, dir + "o/L.TXT", dir + "victim", "victim"},
      {"another user's link on the way", true,
       [&] {
         folder("p", 0755);
         host.WriteFile(dir + "p/L.TXT", "root's");
         ASSERT_EQ(symlink("p", (dir + "via").c_str()), 0);
         theirs(dir + "via");
       },
       dir + "via/L.TXT", ReplaceFailure::kForeignLink, dir + "via", dir + "p/L.TXT", "root's"},
      {"the running user's own link", false,
       [&] {
         folder("m", 0755);
         ASSERT_EQ(symlink("../from/MINE.TXT", (dir + "m/L.TXT").c_str()), 0);
       },
       dir + "m/L.TXT", ReplaceFailure::kNone, from + "MINE.TXT", from + "MINE.TXT", ""},
      {"a folder that is not there", false, [] {}, dir + "none/L.TXT", ReplaceFailure::kLookUp,
       dir + "none/L.TXT", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !root) continue;
    c.set_up();
    ReplaceResult replaced = ReplaceOperatorFile(c.path, "the list", "list");
    EXPECT_EQ(replaced.failed, c.failed);
    EXPECT_EQ(std::filesystem::path(replaced.target), std::filesystem::path(c.target));
    if (c.failed == ReplaceFailure::kNone) {
      EXPECT_EQ(host.ReadFile(c.file), "the list");
    } else {
      EXPECT_EQ(replaced.err.value, c.failed == ReplaceFailure::kLookUp ? ENOENT : EACCES);
      if (!c.kept.empty()) EXPECT_EQ(host.ReadFile(c.file), c.kept);
      else if (!c.file.empty()) EXPECT_FALSE(host.Exists(c.file));
    }
    if (!c.file.empty())
      for (const std::string& name : NamesIn(DirectoryPartOf(c.file)))
        EXPECT_NE(name.rfind(".orvanto-", 0), 0u) << name;
  }
  EXPECT_EQ(host.ReadFile(dir + "victim"), "victim");
  if (!root) GTEST_SKIP() << "the cases of other users' links and files need root, to chown them";
}
