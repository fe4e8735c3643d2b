#include "platform/dos/dir_reach.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/seam/file_ops.h"
#include "support/host_builder.h"

// What the operator reads of a directory out of reach; a directory this user
// may not read is made so by the fault seam, which root too is refused by.
TEST(DirReach, EachWayADirectoryIsOutOfReachIsSaidWithItsHostPath) {
  HostBuilder host;
  const std::string drive = host.MapDrive('C');
  host.MakeDir("C:\\FILES\\");
  host.WriteFile("C:\\PLAIN", "x");
  host.UnmapDrive('Q');
  struct Case {
    const char* dos_dir;
    long failing_op;  // the counted operation made to fail with EACCES, or 0
    DirectoryReach::Kind kind;
    std::string problem;
  } const cases[] = {
      {"C:\\FILES\\", 0, DirectoryReach::Kind::kReached, ""},
      {"c:\\files\\", 0, DirectoryReach::Kind::kReached, ""},
      {"Q:\\FILES\\", 0, DirectoryReach::Kind::kUnmappedDrive,
       "drive Q: is mapped by neither ORVANTO_DRIVE_Q nor a DOSBox mount"},
      {"C:\\NONE\\", 0, DirectoryReach::Kind::kMissing, drive + "/NONE: no such directory"},
      {"C:\\PLAIN\\", 0, DirectoryReach::Kind::kNotDirectory, drive + "/PLAIN: not a directory"},
      {"C:\\PLAIN\\SUB\\", 0, DirectoryReach::Kind::kNotDirectory,
       drive + "/PLAIN: not a directory"},
      // Its names cannot be read, or its files not reached.
      {"C:\\FILES\\", 2, DirectoryReach::Kind::kUnreadable,
       drive + "/FILES: cannot be read (Permission denied)"},
      {"C:\\FILES\\", 4, DirectoryReach::Kind::kUnreadable,
       drive + "/FILES: cannot be read (Permission denied)"},
  };
  for (const Case& c : cases) {
    file_faults::FailNth(c.failing_op, Errno(EACCES));
    DirectoryReach reach = ReachDosDirectory(c.dos_dir);
    file_faults::Reset();
    EXPECT_EQ(reach.kind, c.kind) << c.dos_dir << " " << c.failing_op;
    EXPECT_EQ(ReachProblem(reach), c.problem) << c.dos_dir << " " << c.failing_op;
  }
}
