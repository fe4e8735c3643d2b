#include "platform/dos/file_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/host_builder.h"
#include "support/nonregular_files.h"

TEST(FileChecks, FileExistsNeedsAFileOpenableForWriting) {
  HostBuilder host;
  host.MapDrive('C');
  host.WriteFile("C:\\A\\RW.TXT", "x");
  host.WriteFile("C:\\A\\RO.TXT", "x");
  chmod(host.HostPath("C:\\A\\RO.TXT").c_str(), 0444);
  EXPECT_TRUE(FileExists("C:\\A\\RW.TXT"));
  EXPECT_TRUE(FileExists("c:\\a\\rw.txt"));
  EXPECT_FALSE(FileExists("C:\\A\\RO.TXT"));  // for root too
  EXPECT_FALSE(FileExists("C:\\A\\NONE.TXT"));
  EXPECT_FALSE(FileExists("C:\\NODIR\\RW.TXT"));
  EXPECT_FALSE(FileExists("C:\\A"));
  EXPECT_FALSE(FileExists("Z:\\A\\RW.TXT"));
}

TEST(FileChecks, DirExistsLeavesTheCurrentDirectory) {
  HostBuilder host;
  host.MapDrive('C');
  host.MakeDir("C:\\FILES");
  host.WriteFile("C:\\PLAIN", "x");
  host.Enter();
  char before[4096], after[4096];
  ASSERT_TRUE(getcwd(before, sizeof before));
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {{"C:\\", true},       {"C:", true},          {"C:\\FILES\\", true},
               {"C:\\files", true},  {"C:\\FILES\\\\", false}, {"C:\\NONE\\", false},
               {"C:\\PLAIN", false}, {"", true},            {"drive_c", true},
               {"Y:\\", false}};
  host.UnmapDrive('Y');
  for (const Case& c : cases) EXPECT_EQ(DirExists(c.path), c.exists) << c.path;
  ASSERT_TRUE(getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);
}

TEST(FileChecks, FileReadableNeedsOnlyReading) {
  HostBuilder host;
  host.MapDrive('C');
  host.WriteFile("C:\\A\\RW.TXT", "x");
  host.WriteFile("C:\\A\\RO.TXT", "x");
  chmod(host.HostPath("C:\\A\\RO.TXT").c_str(), 0444);
  EXPECT_TRUE(FileReadable("C:\\A\\RW.TXT"));
  EXPECT_TRUE(FileReadable("C:\\A\\RO.TXT"));
  EXPECT_FALSE(FileReadable("C:\\A\\NONE.TXT"));
  EXPECT_FALSE(FileReadable("C:\\A"));
}

TEST(FileChecks, WhatIsNotARegularFileIsNeitherAndNothingWaits) {
  HostBuilder host;
  host.MapDrive('C');
  host.MakeDir("C:\\A");
  MakeFifo(host.HostPath("C:\\A\\FIFO"));
  MakeSymlink(host.HostPath("C:\\A\\ZERO"), "/dev/zero");
  MakeSocket(host.HostPath("C:\\A\\SOCKET"));
  for (const char* path : {"C:\\A\\FIFO", "C:\\A\\ZERO", "C:\\A\\SOCKET"}) {
    EXPECT_FALSE(FileExists(path)) << path;
    EXPECT_FALSE(FileReadable(path)) << path;
  }
}
