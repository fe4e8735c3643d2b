#include "platform/durable/file_ownership.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/durable/file_copies.h"
#include "support/scratch_dir_test.h"

class FileOwnership : public ScratchDirTest {};

namespace {

// A group we belong to that is not the directory's, where there is one.
gid_t OtherGroup() {
  gid_t groups[64];
  int count = getgroups(64, groups);
  for (int i = 0; i < count; ++i)
    if (groups[i] != getegid()) return groups[i];
  return geteuid() == 0 ? 12345 : getegid();
}

}  // namespace

TEST_F(FileOwnership, NewFilesGetTheUmaskModeAndTheDirectorysGroup) {
  gid_t group = OtherGroup();
  ASSERT_EQ(chown(dir.c_str(), static_cast<uid_t>(-1), group), 0);
  // A copy has its source's permissions less the umask, never more; the
  // set-id bits stay behind with the source's owner.
  struct Copy {
    const char* name;
    mode_t source, umask, copy;
  } const copies[] = {
      {"PRIVATE.ZIP", 0600, 022, 0600}, {"OPEN.ZIP", 0666, 022, 0644},
      {"GROUP.ZIP", 0664, 027, 0640},   {"RUN.EXE", 06755, 022, 0755},
  };
  mode_t old = umask(022);
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.name);
    const std::string from = dir + "FROM-" + c.name;
    host.WriteFile(from, "x");
    ASSERT_EQ(chmod(from.c_str(), c.source), 0);
    Errno err(0);
    umask(c.umask);
    EXPECT_EQ(CopyIntoNewFile(from, dir + c.name, err), CopyFailure::kNone);
    struct stat st;
    ASSERT_EQ(stat((dir + c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.copy);
    EXPECT_EQ(st.st_gid, group);
  }
  umask(027);
  int fd = CreateNewFile(dir + "NEW.BBS");
  umask(old);
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat st;
  ASSERT_EQ(stat((dir + "NEW.BBS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, group);
}

TEST_F(FileOwnership, AsRootNewFilesBelongToTheDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(chown(dir.c_str(), 4321, 5432), 0);
  host.WriteFile(dir + "FROM.ZIP", "x");
  Errno err(0);
  EXPECT_EQ(CopyIntoNewFile(dir + "FROM.ZIP", dir + "TO.ZIP", err), CopyFailure::kNone);
  struct stat st;
  ASSERT_EQ(stat((dir + "TO.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 5432u);
}
