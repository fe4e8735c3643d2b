#include "platform/dos/dos_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "platform/dos/dir_index.h"
#include "platform/dos_errors.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_checks.h"
#include "platform/seam/file_ops.h"
#include "support/host_builder.h"

TEST(DosDir, NameRules) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"FILE.ZIP", true},      {"file.zip", true},    {"A", true},
               {"ABCDEFGH.TXT", true},  {"ABCDEFGHI.TXT", false}, {"A.TEXT", false},
               {"A.", false},           {".PROFILE", false},   {"A B.TXT", false},
               {"A.B.C", false},        {"A+B.TXT", false},    {"~1$#!.{}@", true},
               {"SFFILES.12", true},    {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsDosName(c.name), c.valid) << c.name;
}

TEST(DosDir, WildcardPatterns) {
  EXPECT_TRUE(DosNameMatches("*.*", "FILE.ZIP"));
  EXPECT_TRUE(DosNameMatches("*.*", "README"));
  EXPECT_TRUE(DosNameMatches("*.zip", "FILE.ZIP"));
  EXPECT_FALSE(DosNameMatches("*.ZIP", "FILE.ARJ"));
  EXPECT_TRUE(DosNameMatches("FILE?.TXT", "FILE1.TXT"));
  EXPECT_TRUE(DosNameMatches("FILE?.TXT", "FILE.TXT"));
  EXPECT_FALSE(DosNameMatches("FILE?.TXT", "FILE12.TXT"));
}

TEST(DosDir, DirectoryViewShowsOrdinary83FilesOnceInUpperCase) {
  HostBuilder host;
  host.MapDrive('C');
  host.MakeSizedFile("C:\\A\\file.zip", 10);
  host.MakeSizedFile("C:\\A\\FILE.ZIP", 20);
  host.MakeSizedFile("C:\\A\\Long File Name.txt", 5);
  host.MakeSizedFile("C:\\A\\.hidden", 5);
  host.MakeSizedFile("C:\\A\\BIG.BIN", 5'000'000'000ull);
  host.MakeDir("C:\\A\\SUBDIR");
  std::vector<DosDirEntry> files;
  ASSERT_EQ(ReadDosDirectory("C:\\A\\", files), DosCode());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "BIG.BIN");
  EXPECT_EQ(files[0].size, 5'000'000'000ull);
  EXPECT_EQ(files[1].name, "FILE.ZIP");
  EXPECT_EQ(files[1].size, 20u);
  EXPECT_EQ(ReadDosDirectory("C:\\NONE\\", files), DosCode(3));
}

TEST(DosDir, AFilteredSearchGivesOnlyTheWantedNames) {
  HostBuilder host;
  host.MapDrive('C');
  host.MakeSizedFile("C:\\A\\one.zip", 1);
  host.MakeSizedFile("C:\\A\\TWO.ZIP", 2);
  host.MakeSizedFile("C:\\A\\THREE.ZIP", 3);
  host.MakeDir("C:\\A\\FOUR.ZIP");
  std::vector<std::string> asked;
  std::vector<DosDirEntry> files;
  ASSERT_EQ(ReadDosDirectory("C:\\A\\", files,
                             [&asked](std::string_view name) {
                               asked.emplace_back(name);
                               return name != "TWO.ZIP";
                             }),
            DosCode());
  // Asked in name order, upper case; a directory is never a file.
  EXPECT_EQ(asked, (std::vector<std::string>{"FOUR.ZIP", "ONE.ZIP", "THREE.ZIP", "TWO.ZIP"}));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "ONE.ZIP");
  EXPECT_EQ(files[0].size, 1u);
  EXPECT_EQ(files[1].name, "THREE.ZIP");
  EXPECT_EQ(files[1].size, 3u);
  EXPECT_EQ(ReadDosDirectory("C:\\NONE\\", files, [](std::string_view) { return true; }),
            DosCode(3));
}

// The names are read through the fault seam: a directory whose names
// cannot be read is an error, never taken for one holding fewer files.
TEST(DosDir, ADirectoryWhoseNamesCannotBeReadIsAnError) {
  HostBuilder host;
  host.MapDrive('C');
  host.MakeSizedFile("C:\\A\\ONE.ZIP", 1);
  host.MakeSizedFile("C:\\A\\TWO.ZIP", 2);
  std::vector<DosDirEntry> files;
  // Operations 1 and 2 map the path and open the directory.
  file_faults::FailNth(3, Errno(EIO));
  EXPECT_EQ(ReadDosDirectory("C:\\A\\", files), DosErrorFromErrno(EIO));
  EXPECT_EQ(file_faults::LastOp(), FileOp::kRead);
  file_faults::Reset();
  EXPECT_TRUE(files.empty());
  ASSERT_EQ(ReadDosDirectory("C:\\A\\", files), DosCode());
  EXPECT_EQ(files.size(), 2u);
}

// Every look the DOS view takes goes through the fault seam, and a look
// that fails is never taken for a file or directory that is not there: the
// readers that can say so answer the error, the index asks the file itself
// instead, and FileExists and DirExists, which answer whether a file can be
// opened and a directory entered, answer that they cannot (and a failed
// close is the run-time stop, as for any other close).
TEST(DosDir, EachFailedLookOfTheDosViewIsAnErrorNotAMissingFile) {
  HostBuilder host;
  const std::string drive = host.MapDrive('C');
  // Spelled otherwise than asked for, so that every lookup reads names.
  host.MakeSizedFile("C:\\Area\\file.zip", 10);
  const int kFailed = DosErrorFromErrno(EIO).value;
  struct Case {
    const char* reader;
    std::function<std::string()> run;
    std::string answer;  // without a fault
    std::string failed;  // with any one operation failing
  } const cases[] = {
      {"ReadDosDirectory",
       [] {
         std::vector<DosDirEntry> files;
         std::string said = std::to_string(ReadDosDirectory("C:\\AREA\\", files).value);
         for (const DosDirEntry& f : files) said += " " + f.name + ":" + std::to_string(f.size);
         return said;
       },
       "0 FILE.ZIP:10", std::to_string(kFailed)},
      {"MapDosPath",
       [&drive] {
         MappedPath mapped = MapDosPath("C:\\AREA\\FILE.ZIP");
         if (!mapped.error) return mapped.host.substr(drive.size());
         // A caller that looks at the host path all the same must not find
         // a directory above the one asked for there.
         return std::to_string(mapped.error.value) + (mapped.host == drive ? " at the drive" : "");
       },
       "/Area/file.zip", std::to_string(kFailed)},
      {"DirIndex",
       [] {
         DirIndex index(Text("C:\\AREA\\"));
         uint64_t size = 0;
         return index.Openable("FILE.ZIP", size) ? "openable " + std::to_string(size) : "no";
       },
       "openable 10", "openable 10"},
      {"FileExists", [] { return std::string(FileExists("C:\\AREA\\FILE.ZIP") ? "yes" : "no"); },
       "yes", "no"},
      {"DirExists", [] { return std::string(DirExists("C:\\AREA\\") ? "yes" : "no"); }, "yes",
       "no"},
  };
  auto outcome = [](const Case& c) {
    std::string said;
    std::optional<CaughtEnd> end = CatchProgramEnd([&] { said = c.run(); });
    return end ? "stop " + std::to_string(end->code) : said;
  };
  for (const Case& c : cases) {
    std::vector<FileOp> trace;
    file_faults::FailNth(0, Errno());
    file_faults::Trace(&trace);
    EXPECT_EQ(outcome(c), c.answer) << c.reader;
    file_faults::Reset();
    EXPECT_GE(trace.size(), 3u) << c.reader;
    for (std::size_t n = 1; n <= trace.size(); ++n) {
      file_faults::FailNth(static_cast<long>(n), Errno(EIO));
      const std::string said = outcome(c);
      file_faults::Reset();
      const std::string expected =
          trace[n - 1] == FileOp::kClose ? "stop " + std::to_string(kFailed) : c.failed;
      EXPECT_EQ(said, expected) << c.reader << ": operation " << n << " of " << trace.size();
    }
  }
}

TEST(DosDir, RenameNeverReplacesAndMovesWithinTheDrive) {
  HostBuilder host;
  host.MapDrive('C');
  host.WriteFile("C:\\A\\ONE.TXT", "one");
  host.WriteFile("C:\\A\\TWO.TXT", "two");
  host.MakeDir("C:\\B");
  EXPECT_EQ(RenameFile("C:\\A\\ONE.TXT", "C:\\A\\TWO.TXT"), DosCode(5));
  EXPECT_EQ(RenameFile("C:\\A\\ONE.TXT", "C:\\A\\two.txt"), DosCode(5));
  EXPECT_EQ(host.ReadFile("C:\\A\\TWO.TXT"), "two");
  EXPECT_EQ(RenameFile("C:\\A\\ONE.TXT", "C:\\B\\ONE.TXT"), DosCode());
  EXPECT_EQ(host.ReadFile("C:\\B\\ONE.TXT"), "one");
  EXPECT_FALSE(host.Exists("C:\\A\\ONE.TXT"));
  EXPECT_EQ(RenameFile("C:\\A\\ONE.TXT", "C:\\B\\X.TXT"), DosCode(2));
  EXPECT_TRUE(SameDrive("C:\\A\\", "C:\\B\\"));
}

TEST(DosDir, EraseAndSize) {
  HostBuilder host;
  host.MapDrive('C');
  host.MakeSizedFile("C:\\A\\X.BIN", 3'000'000'000ull);
  uint64_t size = 0;
  EXPECT_EQ(DosFileSize("C:\\A\\x.bin", size), DosCode());
  EXPECT_EQ(size, 3'000'000'000ull);
  EXPECT_EQ(EraseHostFile("C:\\A\\X.BIN"), DosCode());
  EXPECT_EQ(EraseHostFile("C:\\A\\X.BIN"), DosCode(2));
}

TEST(DosDir, RenameToAnotherFileSystemIsNotSameDevice) {
  HostBuilder host;
  host.MapDrive('C');
  host.WriteFile("C:\\ONE.TXT", "one");
  struct stat tmp_st, shm_st;
  if (stat("/dev/shm", &shm_st) != 0 || stat(host.root().c_str(), &tmp_st) != 0 ||
      shm_st.st_dev == tmp_st.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char pattern[] = "/dev/shm/orvanto-drive-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  host.UnmapDrive('E');  // the old value comes back with the builder
  setenv("ORVANTO_DRIVE_E", pattern, 1);
  EXPECT_FALSE(SameDrive("C:\\", "E:\\"));
  EXPECT_EQ(RenameFile("C:\\ONE.TXT", "E:\\ONE.TXT"), DosCode(17));
  EXPECT_EQ(host.ReadFile("C:\\ONE.TXT"), "one");
  rmdir(pattern);
}
