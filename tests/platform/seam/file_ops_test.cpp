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
