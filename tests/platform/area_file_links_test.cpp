// Symbolic links among an area's files, as the copy of a move, F1's sizes,
// the directory search and the archive search meet them: one planted by
// another user leads nowhere, nor does one of the directory's owner to a
// file that is not its owner's; one of ours is followed, and so is the
// directory owner's to a file of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "services/archive_description.h"
#include "platform/dos/dir_index.h"
#include "platform/dos/dos_dir.h"
#include "platform/durable/file_copies.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"

namespace {

// Both are bare numbers that need no account, and both differ from 0, the user the tests run as,
// so the three possible owners of a link stay distinct.
constexpr uid_t kDirectoryOwner = 23456;
constexpr uid_t kStranger = 12345;

class AreaFileLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as other users";
    host.MapDrive('C');
    host.MakeDir("C:\\A\\");
    host.MakeDir("C:\\OUT\\");
    host.MakeDir("C:\\PRIVATE\\");
    dir = host.HostPath("C:\\A") + "/";
    secret = host.HostPath("C:\\PRIVATE") + "/SECRET.ZIP";
    ASSERT_TRUE(WriteArchive(secret, "zip", {{"FILE_ID.DIZ", "Private words\r\n"}}));
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(chown(dir.c_str(), kDirectoryOwner, kDirectoryOwner), 0);
    // The same archive, as a file of the directory's owner.
    owners = host.HostPath("C:\\PRIVATE") + "/OWNERS.ZIP";
    host.WriteFile(owners, host.ReadFile(secret));
    ASSERT_EQ(chown(owners.c_str(), kDirectoryOwner, kDirectoryOwner), 0);
  }
  // A link in the area to target (the private archive), belonging to owner.
  void Plant(const std::string& name, uid_t owner, const std::string& target = "") {
    const std::string link = dir + name;
    ASSERT_EQ(symlink((target.empty() ? secret : target).c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
  }

  HostBuilder host;
  std::string dir, secret, owners;
};

}  // namespace

TEST_F(AreaFileLinks, ALinkIsFollowedWhenOursOrWhenItLeadsToAFileOfItsOwner) {
  struct Case {
    const char* name;
    uid_t owner;
    bool to_owners_file;  // else to our private archive
    bool followed;
  } const cases[] = {
      {"PLANTED.ZIP", kStranger, false, false},
      {"STRANGE.ZIP", kStranger, true, false},
      {"HOSTS.ZIP", kDirectoryOwner, false, false},
      {"HOSTOWN.ZIP", kDirectoryOwner, true, true},
      {"OURS.ZIP", 0, false, true},
  };
  for (const Case& c : cases) Plant(c.name, c.owner, c.to_owners_file ? owners : secret);
  const uint64_t secret_size = host.ReadFile(secret).size();
  DirIndex index("C:\\A\\");
  std::vector<DosDirEntry> shown;
  ASSERT_EQ(ReadDosDirectory("C:\\A\\", shown), DosCode());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = host.HostPath("C:\\OUT\\") + "/" + c.name;
    Errno err(0);
    EXPECT_EQ(CopyIntoNewFile(dir + c.name, copy, err),
              c.followed ? CopyFailure::kNone : CopyFailure::kSourceOpen);
    if (c.followed) {
      EXPECT_EQ(host.ReadFile(copy), host.ReadFile(secret));
    } else {
      EXPECT_EQ(err.value, EACCES);
      EXPECT_FALSE(host.Exists(copy));
    }

    uint64_t size = 0;
    EXPECT_EQ(index.Openable(c.name, size), c.followed);
    if (c.followed) {
      EXPECT_EQ(size, secret_size);
    }

    const bool listed = std::any_of(shown.begin(), shown.end(),
                                    [&](const DosDirEntry& e) { return e.name == c.name; });
    EXPECT_EQ(listed, c.followed);

    std::vector<std::string> lines;
    EXPECT_EQ(ReadArchiveDescription(dir + c.name, lines), c.followed);
    EXPECT_EQ(lines, c.followed ? std::vector<std::string>{"Private words"}
                                : std::vector<std::string>{});
  }
}

// CHAIN.ZIP leads to MIDDLE.ZIP, which leads to the private archive. The first link alone would
// pass, as HOSTS.ZIP does above, so checking only the name that was asked for is not enough.
TEST_F(AreaFileLinks, AChainIsRefusedWhereAnyOfItsLinksIsPlanted) {
  // The directory owner's link leads on to one a stranger planted.
  const std::string middle = dir + "MIDDLE.ZIP";
  // A relative target is resolved in the directory of the link, so this one stays inside the area.
  ASSERT_EQ(symlink("MIDDLE.ZIP", (dir + "CHAIN.ZIP").c_str()), 0);
  ASSERT_EQ(lchown((dir + "CHAIN.ZIP").c_str(), kDirectoryOwner, kDirectoryOwner), 0);
  ASSERT_EQ(symlink(secret.c_str(), middle.c_str()), 0);
  ASSERT_EQ(lchown(middle.c_str(), kStranger, kStranger), 0);
  Errno err(0);
  EXPECT_EQ(CopyIntoNewFile(dir + "CHAIN.ZIP", host.HostPath("C:\\OUT\\") + "/CHAIN.ZIP", err),
            CopyFailure::kSourceOpen);
  EXPECT_EQ(err.value, EACCES);
  uint64_t size = 0;
  EXPECT_FALSE(DirIndex("C:\\A\\").Openable("CHAIN.ZIP", size));
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadArchiveDescription(dir + "CHAIN.ZIP", lines));
}

// The rule holds for every link of a chain: the directory owner's link may
// not reach a file of ours by way of a link of ours.
TEST_F(AreaFileLinks, AChainOfTheOwnersLinkAndOursEndsOnlyAtAFileOfTheOwners) {
  for (const char* end : {"OURS", "THEIRS"}) {
    const std::string name = std::string(end) + ".ZIP";
    const std::string middle = dir + end + ".LNK";
    ASSERT_EQ(symlink((std::string(end) + ".LNK").c_str(), (dir + name).c_str()), 0);
    ASSERT_EQ(lchown((dir + name).c_str(), kDirectoryOwner, kDirectoryOwner), 0);
    ASSERT_EQ(symlink((std::string(end) == "OURS" ? secret : owners).c_str(), middle.c_str()), 0);
  }
  Errno err(0);
  EXPECT_EQ(CopyIntoNewFile(dir + "OURS.ZIP", host.HostPath("C:\\OUT\\") + "/OURS.ZIP", err),
            CopyFailure::kSourceOpen);
  EXPECT_EQ(err.value, EACCES);
  EXPECT_EQ(CopyIntoNewFile(dir + "THEIRS.ZIP", host.HostPath("C:\\OUT\\") + "/THEIRS.ZIP", err),
            CopyFailure::kNone);
  uint64_t size = 0;
  DirIndex index("C:\\A\\");
  EXPECT_FALSE(index.Openable("OURS.ZIP", size));
  EXPECT_TRUE(index.Openable("THEIRS.ZIP", size));
  std::vector<DosDirEntry> shown;
  ASSERT_EQ(ReadDosDirectory("C:\\A\\", shown), DosCode());
  std::vector<std::string> names;
  for (const DosDirEntry& e : shown) names.push_back(e.name);
  EXPECT_EQ(std::count(names.begin(), names.end(), "OURS.ZIP"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "THEIRS.ZIP"), 1);
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadArchiveDescription(dir + "OURS.ZIP", lines));
  EXPECT_TRUE(ReadArchiveDescription(dir + "THEIRS.ZIP", lines));
}
