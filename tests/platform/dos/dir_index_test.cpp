#include "platform/dos/dir_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dos/file_checks.h"
#include "support/host_builder.h"

namespace {

class DirIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.MakeDir("C:\\A\\");
    dir = host.HostPath("C:\\A") + "/";
  }
  HostBuilder host;
  std::string dir;
};

// Every answer is FileExists's for the same path, and the spelling is the
// one a DOS lookup picks.
TEST_F(DirIndexTest, AnswersAsFileExistsDoesAndPicksTheSameSpelling) {
  host.WriteFile(dir + "EXACT.ZIP", "12345");
  host.WriteFile(dir + "exact.zip", "1");
  host.WriteFile(dir + "mixed.Zip", "123");
  host.WriteFile(dir + "MIXED.zip", "12");
  host.WriteFile(dir + "RO.ZIP", "ro");
  chmod((dir + "RO.ZIP").c_str(), 0444);
  host.WriteFile(dir + "LONG FILE NAME", "long");
  host.MakeDir(dir + "SUB.DIR");
  mkfifo((dir + "PIPE").c_str(), 0666);
  DirIndex index("C:\\A\\");
  struct Case {
    const char* name;
    bool found;
    const char* spelling;
    uint64_t size;
  } cases[] = {
      {"EXACT.ZIP", true, "EXACT.ZIP", 5}, {"exact.zip", true, "exact.zip", 1},
      {"Exact.Zip", true, "EXACT.ZIP", 5}, {"mixed.zip", true, "MIXED.zip", 2},
      {"RO.ZIP", false, "", 0},            {"long file name", true, "LONG FILE NAME", 4},
      {"SUB.DIR", false, "", 0},           {"PIPE", false, "", 0},
      {"NONE.ZIP", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t size = 99;
    std::string host_path;
    EXPECT_EQ(index.Openable(c.name, size, &host_path), c.found);
    if (c.found) {
      EXPECT_EQ(host_path, dir + c.spelling);
      EXPECT_EQ(size, c.size);
      EXPECT_TRUE(FileExists(Text("C:\\A\\") + c.name));
    }
  }
}

TEST_F(DirIndexTest, AForgottenNameIsNoLongerFound) {
  host.WriteFile(dir + "a.zip", "x");
  host.WriteFile(dir + "A.ZIP", "yy");
  DirIndex index("C:\\A\\");
  uint64_t size = 0;
  std::string host_path;
  ASSERT_TRUE(index.Openable("a.zip", size, &host_path));
  EXPECT_EQ(host_path, dir + "a.zip");
  host.Remove(dir + "a.zip");
  index.Forget(host_path);
  ASSERT_TRUE(index.Openable("a.zip", size, &host_path));
  EXPECT_EQ(host_path, dir + "A.ZIP");
  host.Remove(dir + "A.ZIP");
  index.Forget(host_path);
  EXPECT_FALSE(index.Openable("a.zip", size, &host_path));
}

TEST_F(DirIndexTest, AMissingDirectoryHoldsNothing) {
  DirIndex index("C:\\NONE\\");
  uint64_t size = 0;
  EXPECT_FALSE(index.Openable("A.ZIP", size));
  DirIndex unmapped("Q:\\X\\");
  EXPECT_FALSE(unmapped.Openable("A.ZIP", size));
}

}  // namespace
