// Listings that are symbolic links under the batch sort, and the owners of
// a listing the program creates when an area is opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "areas/sort_all_areas.h"
#include "files/listing_load.h"
#include "listing/listing.h"
#include "records/area_table.h"
#include "records/node_record.h"
#include "support/host_builder.h"
#include "support/host_screen.h"

namespace {

const std::string kBig = EntryLine("BIG.ZIP", 90000, "01-02-94", "Big");
const std::string kSmall = EntryLine("SMALL.ZIP", 512, "07-03-96", "Small");

class LinksAndOwners : public HostScreenTest {
 protected:
};

}  // namespace

TEST_F(LinksAndOwners, TheBatchSortRewritesALinkedListingWhereItPoints) {
  host.WriteAreas({{"Linked", "C:\\A\\"}, {"Planted", "C:\\B\\"}});
  host.WriteConfs({2, 2});
  host.MakeDir("C:\\A");
  host.WriteFile("C:\\SHARED\\A.LST", "Head\r\n" + kBig + "\r\n" + kSmall + "\r\n");
  ASSERT_EQ(symlink("../SHARED/A.LST", host.HostPath("C:\\A").append("/SFFILES.BBS").c_str()), 0);
  LoadAreaTable();
  SortAllAreas();
  EXPECT_EQ(host.ReadFile("C:\\SHARED\\A.LST"), "Head\r\n" + kSmall + "\r\n" + kBig + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\A\\SFFILES.BAK"), "Head\r\n" + kBig + "\r\n" + kSmall + "\r\n");
  struct stat st;
  ASSERT_EQ(lstat(host.HostPath("C:\\A\\SFFILES.BBS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  if (geteuid() != 0) return;
  // A link planted by another user stops the run as access denied.
  host.MakeDir("C:\\B");
  const std::string planted = host.HostPath("C:\\B\\SFFILES.BBS");
  ASSERT_EQ(symlink(host.HostPath("C:\\SHARED\\A.LST").c_str(), planted.c_str()), 0);
  ASSERT_EQ(lchown(planted.c_str(), 4321, 4321), 0);
  const std::string before = host.ReadFile("C:\\SHARED\\A.LST");
  LoadAreaTable();
  try {
    SortAllAreas();
    ADD_FAILURE() << "the planted link was followed";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.code, 5);
  }
  EXPECT_EQ(host.ReadFile("C:\\SHARED\\A.LST"), before);
}

TEST_F(LinksAndOwners, AListingCreatedWhenTheAreaIsOpenedBelongsToTheBoard) {
  host.WriteAreas({{"New", "C:\\NEW\\"}});
  host.MakeDir("C:\\NEW");
  const std::string dir = host.HostPath("C:\\NEW");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.c_str(), 4321, 5432), 0);
  }
  LoadAreaTable();
  mode_t old = umask(022);
  ASSERT_EQ(LoadListing(0), LoadResult::kLoaded);
  umask(old);
  FreeListing(Listing.count());
  struct stat st, d;
  ASSERT_EQ(stat((dir + "/SFFILES.BBS").c_str(), &st), 0);
  ASSERT_EQ(stat(dir.c_str(), &d), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_gid, d.st_gid);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
  }
}
