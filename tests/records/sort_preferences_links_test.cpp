// CONFS.DAT as a symbolic link, planted or made by the sysop, and the
// owners of a CONFS.DAT the program creates.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/area_table.h"
#include "records/sort_preferences.h"
#include "support/host_builder.h"

namespace {

class ConfsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    host.WriteAreas(std::vector<HostArea>(4, {"A", "C:\\F\\"}));
    host.Enter();
    LoadAreaTable();
  }
  HostBuilder host;
};

}  // namespace

TEST_F(ConfsFile, ALinkTheSysopMadeIsWrittenWhereItPoints) {
  host.MakeDir("prefs");
  host.WriteFile("prefs/kinds.dat", std::string("\0\1\0\0", 4));
  ASSERT_EQ(symlink("prefs/kinds.dat", "CONFS.DAT"), 0);
  EXPECT_EQ(ReadSortKind(1), kSortDate);
  WriteSortKind(2, kSortSize, LastAreaIndex + 1);
  EXPECT_EQ(host.ReadFile("prefs/kinds.dat"), std::string("\0\1\2\0", 4));
  struct stat st;
  ASSERT_EQ(lstat("CONFS.DAT", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ConfsFile, ALinkPlantedByAnotherUserIsRefusedAsAccessDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  host.WriteFile("victim", "untouched");
  ASSERT_EQ(symlink((host.root() + "/victim").c_str(), "CONFS.DAT"), 0);
  ASSERT_EQ(lchown("CONFS.DAT", 4321, 4321), 0);
  auto end = CatchProgramEnd([] { WriteSortKind(0, kSortSize, LastAreaIndex + 1); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_EQ(host.ReadFile("victim"), "untouched");
}

// The host directory's owner may link CONFS.DAT to a file of its own, not
// to one of ours.
TEST_F(ConfsFile, TheDirectoryOwnersLinkIsWrittenOnlyWhereItLeadsToAFileOfItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  constexpr uid_t kOwner = 65534;
  host.MakeDir("ours");
  host.WriteFile("ours/victim", "untouched");
  ASSERT_EQ(chown(host.root().c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(symlink((host.root() + "/ours/victim").c_str(), "CONFS.DAT"), 0);
  ASSERT_EQ(lchown("CONFS.DAT", kOwner, kOwner), 0);
  auto end = CatchProgramEnd([] { WriteSortKind(0, kSortSize, LastAreaIndex + 1); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 5);
  EXPECT_EQ(host.ReadFile("ours/victim"), "untouched");

  ASSERT_EQ(chown(host.HostPath("ours/victim").c_str(), kOwner, kOwner), 0);
  WriteSortKind(0, kSortSize, LastAreaIndex + 1);
  EXPECT_EQ(host.ReadFile("ours/victim").substr(0, 1), std::string(1, '\2'));
}

TEST_F(ConfsFile, ACreatedFileGetsTheUmaskModeAndTheDirectorysOwners) {
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(host.root().c_str(), 4321, 5432), 0);
  }
  mode_t old = umask(002);
  WriteSortKind(1, kSortDate, LastAreaIndex + 1);
  umask(old);
  struct stat st, dir;
  ASSERT_EQ(stat("CONFS.DAT", &st), 0);
  ASSERT_EQ(stat(".", &dir), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(st.st_gid, dir.st_gid);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
  }
  EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\0\1\0\0", 4));
}
