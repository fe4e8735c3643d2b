// file_ops' rule for symbolic links as root meets the links of a folder's
// owner: followed only to a file of that owner's; nothing of ours is
// written, cut or created through them.
#include "platform/seam/file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/host_builder.h"

TEST(FileOpsLinks, TheFolderOwnersLinkIsOpenedOnlyToAFileOfItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as another user";
  constexpr uid_t kOwner = 65534;
  HostBuilder host;
  const std::string area = host.root() + "/area/";
  const std::string ours = host.root() + "/ours/";
  host.MakeDir(area);
  host.MakeDir(ours);
  host.WriteFile(ours + "MINE", "mine");
  host.WriteFile(ours + "THEIRS", "theirs");
  ASSERT_EQ(chown((ours + "THEIRS").c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(chown(area.c_str(), kOwner, kOwner), 0);
  for (const char* target : {"MINE", "THEIRS", "NEW"}) {
    const std::string link = area + "TO_" + target;
    ASSERT_EQ(symlink((ours + target).c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kOwner, kOwner), 0);
  }
  // A link of ours beside them is followed whatever it leads to.
  ASSERT_EQ(symlink((ours + "MINE").c_str(), (area + "OURS").c_str()), 0);

  const struct {
    const char* name;
    int flags;
    bool opened;
  } cases[] = {
      {"TO_MINE", O_WRONLY | O_APPEND, false},
      {"TO_MINE", O_RDWR, false},
      {"TO_MINE", O_WRONLY | O_TRUNC, false},
      {"TO_MINE", O_WRONLY | O_CREAT, false},
      {"TO_NEW", O_WRONLY | O_CREAT, false},
      {"TO_THEIRS", O_WRONLY | O_APPEND, true},
      {"TO_THEIRS", O_WRONLY | O_TRUNC, true},
      {"OURS", O_WRONLY | O_APPEND, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
    int fd = file_ops::Open((area + c.name).c_str(), c.flags);
    EXPECT_EQ(fd >= 0, c.opened);
    if (fd >= 0) {
      close(fd);
    } else {
      EXPECT_EQ(errno, EACCES);
    }
  }
  EXPECT_EQ(host.ReadFile(ours + "MINE"), "mine");
  EXPECT_EQ(host.ReadFile(ours + "THEIRS"), "");
  EXPECT_FALSE(host.Exists(ours + "NEW"));

  // Read as an area's file, the same.
  for (const auto& [name, opened] : {std::pair{"TO_MINE", false}, std::pair{"TO_THEIRS", true}}) {
    SCOPED_TRACE(name);
    struct stat st;
    int fd = file_ops::OpenAreaFile((area + name).c_str(), O_RDONLY, false, &st);
    EXPECT_EQ(fd >= 0, opened);
    if (fd >= 0) close(fd);
  }
}

// A rename inside an open folder keeps the folder it was opened as, and
// never replaces a name there.
TEST(FileOpsRenames, ARenameInAnOpenFolderNeverReplacesAndStaysInIt) {
  HostBuilder host;
  const std::string area = host.root() + "/area/";
  const std::string elsewhere = host.root() + "/elsewhere/";
  host.MakeDir(area);
  host.MakeDir(elsewhere);
  host.WriteFile(area + "long name.txt", "mine");
  host.WriteFile(area + "TAKEN.TXT", "theirs");
  const int dir_fd = open(area.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir_fd, 0);
  EXPECT_EQ(file_ops::RenameAtNoReplace(dir_fd, "long name.txt", "TAKEN.TXT"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(host.ReadFile(area + "TAKEN.TXT"), "theirs");
  // The folder's path now leads elsewhere; the rename is made where the
  // folder was opened.
  ASSERT_EQ(rename(area.c_str(), (host.root() + "/moved").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), (host.root() + "/area").c_str()), 0);
  host.WriteFile(elsewhere + "long name.txt", "other");
  EXPECT_EQ(file_ops::RenameAtNoReplace(dir_fd, "long name.txt", "LONGNA~1.TXT"), 0);
  close(dir_fd);
  EXPECT_EQ(host.ReadFile(host.root() + "/moved/LONGNA~1.TXT"), "mine");
  EXPECT_EQ(host.ReadFile(elsewhere + "long name.txt"), "other");
  EXPECT_FALSE(host.Exists(elsewhere + "LONGNA~1.TXT"));
}
