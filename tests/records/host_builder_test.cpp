#include "support/host_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

TEST(HostBuilder, WritesAreaRecordsAtTheirOffsets) {
  HostBuilder host;
  host.WriteAreas({{"Uploads", "C:\\FILES\\", false, true}, {"CD", "D:\\", true, false}}, "SFFAREA.DAT", 3);
  std::string bytes = host.ReadFile("SFFAREA.DAT");
  ASSERT_EQ(bytes.size(), 515u);
  EXPECT_EQ(bytes[2], 7);
  EXPECT_EQ(bytes.substr(3, 7), "Uploads");
  EXPECT_EQ(bytes[43], 9);
  EXPECT_EQ(bytes.substr(44, 9), "C:\\FILES\\");
  EXPECT_EQ(bytes[167], 0);
  EXPECT_EQ(bytes[169], 1);
  EXPECT_EQ(bytes[256 + 167], 1);
  EXPECT_EQ(bytes[256 + 169], 0);
}

TEST(HostBuilder, MapsDrivesAndRestoresEnvironmentAndDirectory) {
  char before[4096];
  ASSERT_TRUE(getcwd(before, sizeof before));
  unsetenv("ORVANTO_DRIVE_Q");
  std::string root;
  {
    HostBuilder host;
    root = host.root();
    std::string drive = host.MapDrive('q');
    EXPECT_EQ(drive, root + "/drive_q");
    EXPECT_STREQ(std::getenv("ORVANTO_DRIVE_Q"), drive.c_str());
    host.WriteListing("Q:\\FILES\\SFFILES.BBS", {"Banner"},
                      {EntryLine("FILE.ZIP", 512, "05-17-96", "A file")}, true);
    EXPECT_EQ(host.ReadFile(drive + "/FILES/SFFILES.BBS"),
              "Banner\r\nFILE.ZIP        0,512  05-17-96  A file\r\n\x1a");
    host.Enter();
    char now[4096];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_EQ(std::string(now), root);
  }
  char after[4096];
  ASSERT_TRUE(getcwd(after, sizeof after));
  EXPECT_STREQ(after, before);
  EXPECT_EQ(std::getenv("ORVANTO_DRIVE_Q"), nullptr);
  EXPECT_NE(access(root.c_str(), F_OK), 0);
}

TEST(HostBuilder, FormatsEntryLinesInTheirColumns) {
  EXPECT_EQ(EntryLine("FILE.ZIP", 512, "05-17-96", "Desc"), "FILE.ZIP        0,512  05-17-96  Desc");
  EXPECT_EQ(EntryLine("BIG.ZIP", 1234567, "05-17-96", "D"), "BIG.ZIP     1,234,567  05-17-96  D");
  EXPECT_EQ(EntryLine("A", 5, "01-01-00", "x").substr(12, 9), "      0,5");
  EXPECT_EQ(EntryLineWithSizeField("GONE.ZIP", "  OFFLINE", "01-01-00", "x").substr(12, 9), "  OFFLINE");
}

TEST(HostBuilder, MakesSizedFiles) {
  HostBuilder host;
  host.MakeSizedFile("big/FILE.BIN", 3'000'000'000ull);
  struct stat st;
  ASSERT_EQ(stat(host.HostPath("big/FILE.BIN").c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), 3'000'000'000ull);
}
