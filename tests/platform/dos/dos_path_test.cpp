#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/dos_dir.h"
#include "platform/dos_errors.h"
#include "platform/seam/file_ops.h"
#include "platform/runtime_stop.h"
#include "support/host_builder.h"

TEST(DosPath, DriveLetterMapsThroughTheEnvironmentAtEachUse) {
  HostBuilder host;
  std::string c = host.MapDrive('C');
  host.MakeDir("C:\\FILES\\UPLOADS");
  EXPECT_EQ(MapDosPath("C:\\FILES\\UPLOADS\\").host, c + "/FILES/UPLOADS");
  // A file still to be created gets the upper-case name DOS would give it.
  EXPECT_EQ(MapDosPath("c:\\files\\uploads\\sffiles.bbs").host, c + "/FILES/UPLOADS/SFFILES.BBS");
  EXPECT_EQ(MapDosPath("c:\\files\\a long name").host, c + "/FILES/a long name");
  EXPECT_EQ(MapDosPath(c + "/FILES/new.txt").host, c + "/FILES/new.txt");
  std::string other = host.MapDrive('C', "elsewhere");
  EXPECT_EQ(MapDosPath("C:\\X.TXT").host, other + "/X.TXT");
}

TEST(DosPath, UnmappedDriveIsPathNotFound) {
  HostBuilder host;
  host.UnmapDrive('M');
  MappedPath mapped = MapDosPath("M:\\FILES\\SFFILES.BBS");
  EXPECT_EQ(mapped.error, dos_error::kPathNotFound);
}

TEST(DosPath, MissingDirectoryOnTheWayIsPathNotFound) {
  HostBuilder host;
  host.MapDrive('C');
  EXPECT_EQ(MapDosPath("C:\\NOPE\\SFFILES.BBS").error, dos_error::kPathNotFound);
  host.WriteFile("C:\\AFILE", "x");
  EXPECT_EQ(MapDosPath("C:\\AFILE\\SFFILES.BBS").error, dos_error::kPathNotFound);
  // A missing last component is no error: it may be about to be created.
  EXPECT_EQ(MapDosPath("C:\\NEW.TXT").error.value, 0);
}

TEST(DosPath, ComponentsAreFoundWithoutRegardToCaseExactFirst) {
  HostBuilder host;
  std::string c = host.MapDrive('C');
  host.MakeDir("C:\\files\\Up");
  host.WriteFile("C:\\files\\Up\\SFFILES.BBS", "upper");
  host.WriteFile("C:\\files\\Up\\sffiles.bbs", "lower");
  host.WriteFile("C:\\files\\Up\\Mixed.Txt", "m");
  EXPECT_EQ(MapDosPath("C:\\FILES\\UP\\MIXED.TXT").host, c + "/files/Up/Mixed.Txt");
  EXPECT_EQ(MapDosPath("C:\\FILES\\UP\\sffiles.bbs").host, c + "/files/Up/sffiles.bbs");
  EXPECT_EQ(MapDosPath("C:\\FILES\\UP\\SFFILES.BBS").host, c + "/files/Up/SFFILES.BBS");
  // No exact match: the upper-case spelling, the one the DOS view shows.
  EXPECT_EQ(MapDosPath("C:\\FILES\\UP\\SFFiles.bbs").host, c + "/files/Up/SFFILES.BBS");
}

// A name mapped in a directory mapped once gives what mapping the whole
// path gives: the spelling, the error, the look at a link.
TEST(DosPath, ANameMappedInAMappedDirectoryIsTheWholePathMapped) {
  HostBuilder host;
  std::string c = host.MapDrive('C');
  host.UnmapDrive('M');
  host.MakeDir("C:\\files\\Up");
  host.WriteFile("C:\\files\\Up\\Mixed.Txt", "m");
  host.WriteFile("C:\\files\\Up\\SFFILES.BBS", "upper");
  host.WriteFile("C:\\AFILE", "x");
  struct Case {
    std::string dir, name;
  } cases[] = {
      {"C:\\FILES\\UP\\", "MIXED.TXT"}, {"C:\\FILES\\UP\\", "sffiles.bbs"},
      {"C:\\FILES\\UP\\", "new.zip"},   {"C:\\FILES\\UP\\", "a long name"},
      {"C:\\NOPE\\", "SFFILES.BBS"},    {"C:\\AFILE\\", "X"},
      {"M:\\FILES\\", "X"},             {c + "/files/Up/", "new.txt"},
      {"C:\\", "AFILE"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dir + " " + k.name);
    MappedPath whole = MapDosPath(k.dir + k.name);
    MappedPath in = MapNameIn(MapDosPath(k.dir), k.name);
    EXPECT_EQ(in.error.value, whole.error.value);
    // An unmapped drive has no host path to compare.
    if (k.dir[0] != 'M') {
      EXPECT_EQ(in.host, whole.host);
    }
    EXPECT_EQ(in.no_link, whole.no_link);
  }
}

TEST(DosPath, RelativeAndUnixAbsolutePaths) {
  HostBuilder host;
  host.MakeDir("Sub");
  host.Enter();
  EXPECT_EQ(MapDosPath("SFFAREA.DAT").host, "SFFAREA.DAT");
  EXPECT_EQ(MapDosPath("SUB\\X").host, "Sub/X");
  EXPECT_EQ(MapDosPath("").host, ".");
  EXPECT_EQ(MapDosPath(host.root() + "/Sub/").host, host.root() + "/Sub");
}

// As in DOS, ".." at a drive's root stays there: no DOS path reaches above
// the directory its drive maps to. Without a drive, ".." climbs from the
// current directory; a Unix path is taken as written.
TEST(DosPath, DotsAreResolvedByNameAndNeverLeaveTheDrive) {
  HostBuilder host;
  // Above the drive's directory lie folders that an escape would find.
  const std::string c = host.MapDrive('C', "outer/drive");
  host.MakeDir("C:\\FILES");
  host.MakeDir("Sub");
  host.MakeDir("outer/FILES");
  host.MakeDir("tmp/x");
  host.Enter();
  const std::string above = host.root();
  struct Case {
    std::string dos;
    std::string host;  // the host path mapped
    int error;
  } const cases[] = {
      {"C:\\..\\..\\..\\..\\..\\..\\..\\..\\" + above.substr(1) + "\\tmp\\x\\", c + "/" + above.substr(1, above.find('/', 1) - 1), 3},
      {"C:\\..\\..\\tmp\\x\\", c + "/tmp", 3},
      {"C:\\..\\FILES\\", c + "/FILES", 0},
      {"C:..\\FILES\\SFFILES.BBS", c + "/FILES/SFFILES.BBS", 0},
      {"C:\\FILES\\..\\..\\FILES\\NEW.TXT", c + "/FILES/NEW.TXT", 0},
      {"c:\\files\\.\\NOPE\\..\\new.txt", c + "/FILES/NEW.TXT", 0},
      {"C:\\..", c, 0},
      {"C:\\FILES\\..\\", c, 0},
      {"C:.", c, 0},
      // Above the root lies what the machine has there: a name nothing
      // there holds in any case.
      {"..\\QZX7KJ.Q9W", "../QZX7KJ.Q9W", 0},
      {"SUB\\..\\..\\QZX7KJ.Q9W", "../QZX7KJ.Q9W", 0},
      {"NOPE\\..\\SUB\\.\\X", "Sub/X", 0},
      {".\\", ".", 0},
      {above + "/Sub/../Sub/X", above + "/Sub/../Sub/X", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dos);
    const MappedPath mapped = MapDosPath(k.dos);
    EXPECT_EQ(mapped.error.value, k.error);
    EXPECT_EQ(mapped.host, k.host);
    const std::string spelled = SpelledAsGiven(k.dos).host;
    if (k.dos[1] == ':') {
      EXPECT_EQ(spelled.compare(0, c.size(), c), 0) << spelled;
      EXPECT_EQ(spelled.find("/.."), std::string::npos) << spelled;
    }
  }
}

TEST(DosErrors, EveryErrnoBecomesADosCode) {
  struct Case {
    int err, code;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},
               {EPERM, 5},  {EROFS, 5},   {EBADF, 6},  {EXDEV, 17}, {ENOSPC, 101},
               {EIO, 101},  {EDQUOT, 101}, {ENOMEM, 203}, {EPROTO, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorFromErrno(c.err), DosCode(c.code)) << "errno " << c.err;
}


// A run maps many areas through one folder whose names differ in case
// from the DOS paths: the folder is read once, and again once it changes.
TEST(DosPath, DirectoryViewsReadAFolderOnceAndAgainWhenItChanges) {
  HostBuilder host;
  const std::string c = host.MapDrive('C');
  for (int n = 1; n <= 40; ++n) host.MakeDir(c + "/a" + std::to_string(n));
  host.WaitForTheClockToPass(c);
  DirectoryViews views;
  std::vector<FileOp> trace;
  file_faults::FailNth(0, Errno());
  file_faults::Trace(&trace);
  for (int n = 1; n <= 40; ++n) {
    const std::string n_text = std::to_string(n);
    EXPECT_EQ(MapDosPath("C:\\A" + n_text + "\\").host, c + "/a" + n_text);
  }
  file_faults::Trace(nullptr);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), FileOp::kRead), 1);
  // A folder renamed and one made since: the kept names are not used.
  ASSERT_EQ(rename((c + "/a7").c_str(), (c + "/a7old").c_str()), 0);
  host.MakeDir(c + "/a41");
  EXPECT_EQ(MapDosPath("C:\\A41\\").host, c + "/a41");
  EXPECT_EQ(MapDosPath("C:\\A7\\X").error, dos_error::kPathNotFound);
  EXPECT_EQ(MapDosPath("C:\\A7OLD\\").host, c + "/a7old");
  file_faults::Reset();
}
