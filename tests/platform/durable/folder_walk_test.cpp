#include "platform/durable/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/scratch_dir_test.h"

namespace {

// Another user, for links the tests plant as root.
constexpr uid_t kNobody = 65534;

class FolderWalk : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    host.MakeDir(dir + "real/sub");
    host.WriteFile(dir + "real/sub/F.TXT", "f");
    real_sub = std::filesystem::canonical(dir + "real/sub").string() + "/";
  }
  // Where the folder held really is.
  static std::string Canonical(const Folder& folder) {
    return std::filesystem::canonical("/proc/self/fd/" + std::to_string(folder.fd())).string() + "/";
  }
  void Link(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), (dir + at).c_str()), 0) << at;
  }
  std::string real_sub;
};

}  // namespace

TEST_F(FolderWalk, TheRunningUsersLinksAreFollowedInEveryComponent) {
  Link("real", "to-real");
  Link(dir + "real/sub", "abs-sub");
  Link("sub/F.TXT", "real/to-file");
  Link("../to-real/sub", "real/back");
  struct Case {
    std::string path;
    std::string name;
  } const cases[] = {
      {dir + "to-real/sub/F.TXT", "F.TXT"},        // a relative link in the middle
      {dir + "abs-sub/F.TXT", "F.TXT"},            // an absolute one
      {dir + "real/to-file", "F.TXT"},             // the file's own name, into a folder
      {dir + "real/back/F.TXT", "F.TXT"},          // a link through a link
      {dir + "real/sub/../sub/NEW.TXT", "NEW.TXT"},  // a name not there yet
      {dir + "real//./sub/F.TXT", "F.TXT"},
  };
  for (const Case& c : cases) {
    Folder folder;
    std::string name, foreign;
    ASSERT_EQ(WalkToFile(c.path, folder, name, &foreign).value, 0) << c.path;
    EXPECT_EQ(Canonical(folder), real_sub) << c.path;
    EXPECT_EQ(folder.path(), real_sub) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(foreign, "") << c.path;
    EXPECT_TRUE(S_ISDIR(folder.status().st_mode)) << c.path;
  }
  // Relative to the current directory.
  host.Enter(dir + "real");
  Folder folder;
  std::string name;
  ASSERT_EQ(WalkToFile("sub/F.TXT", folder, name).value, 0);
  EXPECT_EQ(folder.path(), "sub/");
  EXPECT_EQ(Canonical(folder), real_sub);
  ASSERT_EQ(WalkToFile("F.TXT", folder, name).value, 0);
  EXPECT_EQ(folder.path(), "");
  ASSERT_EQ(WalkToFile("../real/F.TXT", folder, name).value, 0);
  EXPECT_EQ(folder.path(), "../real/");
  for (const char* no_file : {"/", "..", "sub/.."}) EXPECT_EQ(WalkToFile(no_file, folder, name).value, EISDIR) << no_file;
  EXPECT_EQ(WalkToFile("missing/F.TXT", folder, name).value, ENOENT);
  EXPECT_EQ(WalkToFile("sub/F.TXT/x", folder, name).value, ENOTDIR);
}

TEST_F(FolderWalk, MissingFoldersAreMadePrivateOnlyWhenAsked) {
  Link("real", "to-real");
  Folder folder;
  EXPECT_EQ(WalkToFolder(dir + "to-real/new/deeper", false, folder).value, ENOENT);
  EXPECT_FALSE(host.Exists(dir + "real/new"));
  ASSERT_EQ(WalkToFolder(dir + "to-real/new/deeper", true, folder).value, 0);
  EXPECT_EQ(folder.path(), std::filesystem::canonical(dir + "real").string() + "/new/deeper/");
  for (const char* made : {"real/new", "real/new/deeper"}) {
    struct stat st;
    ASSERT_EQ(lstat((dir + made).c_str(), &st), 0) << made;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
    EXPECT_EQ(st.st_mode & 0077, 0u) << made;
  }
}

TEST_F(FolderWalk, ALinkOfAnotherUserIsFollowedNowhereOnThePath) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  Link("real", "theirs");
  Link("sub/F.TXT", "real/theirs-file");
  Link("../theirs/sub", "real/mine-to-theirs");
  for (const char* link : {"theirs", "real/theirs-file"})
    ASSERT_EQ(lchown((dir + link).c_str(), kNobody, kNobody), 0);
  struct Case {
    std::string path;
    std::string foreign;
  } const cases[] = {
      {dir + "theirs/sub/F.TXT", dir + "theirs"},
      {dir + "real/theirs-file", dir + "real/theirs-file"},
      {dir + "real/mine-to-theirs/F.TXT", dir + "theirs"},
  };
  for (const Case& c : cases) {
    Folder folder;
    std::string name, foreign;
    EXPECT_EQ(WalkToFile(c.path, folder, name, &foreign).value, EACCES) << c.path;
    EXPECT_EQ(std::filesystem::path(foreign), std::filesystem::path(c.foreign)) << c.path;
    EXPECT_FALSE(folder.is_open()) << c.path;
    foreign.clear();
    EXPECT_EQ(WalkToFolder(c.path.substr(0, c.path.rfind('/')), false, folder, &foreign).value,
              c.path.find("theirs-file") == std::string::npos ? EACCES : 0)
        << c.path;
  }
}

TEST(LinkTrust, TheRunningUserAndRootAreTrustedAndNobodyElse) {
  struct stat st = {};
  st.st_uid = geteuid();
  EXPECT_TRUE(LinkIsTrusted(st));
  st.st_uid = 0;
  EXPECT_TRUE(LinkIsTrusted(st));
  st.st_uid = geteuid() == kNobody ? kNobody - 1 : kNobody;
  EXPECT_FALSE(LinkIsTrusted(st));
}
