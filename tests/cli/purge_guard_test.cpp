// No purge of a drive that is not there: an area none of whose files is
// there, whose directory holds no file at all or is a mount point with
// nothing mounted on it, is left alone aloud by --purge-offline and
// --resize until --force, and --check says so once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "listing/absent_drive.h"
#include "support/host_builder.h"
#include "support/run_binary.h"

namespace {

const std::string kA = EntryLine("A.ZIP", 5, "01-01-95", "One");
const std::string kB = EntryLine("B.ZIP", 4, "02-02-97", "Two");

class PurgeGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.MakeDir("C:\\NAS\\");
    host.WriteAreas({{"Nas", "C:\\NAS\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.WriteFile("C:\\NAS\\SFFILES.BBS", kListing);
  }
  BinaryOutcome Run(const std::vector<std::string>& args) {
    return RunBinary(ORVANTO_BINARY, host.root(), args);
  }
  // The command line in this program, in a child: its exit status and
  // standard error.
  int RunHere(std::vector<std::string> args, std::string& err) {
    const std::string err_file = host.root() + "/err.txt";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(host.root().c_str()) != 0) _exit(99);
      const int out = open("/dev/null", O_WRONLY);
      const int to = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(to, 2);
      std::vector<char*> argv{const_cast<char*>("orvanto")};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      _exit(RunCommandLine(static_cast<int>(argv.size()) - 1, argv.data()).status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    err = host.ReadFile("err.txt");
    host.Remove("err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void ExpectLeftAlone(const char* command, const char* force_does) {
    BinaryOutcome o = Run({command});
    EXPECT_EQ(o.status, 1) << command;
    EXPECT_EQ(o.err, std::string("orvanto: area 1: none of its 2 files is there; is its drive "
                                 "mounted? (--force to ") + force_does + " anyway)\n")
        << command;
    EXPECT_EQ(host.ReadFile("C:\\NAS\\SFFILES.BBS"), kListing) << command;
  }

  const std::string kListing = "Banner\r\n" + kA + "\r\n" + kB + "\r\n";
  HostBuilder host;
};

TEST_F(PurgeGuard, AnEmptyDirectoryIsNotPurgedUntilForced) {
  ExpectLeftAlone("--purge-offline", "purge");
  ExpectLeftAlone("--resize", "mark them OFFLINE");
  BinaryOutcome check = Run({"--check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "1\tall-missing\tC:\\NAS\\\tnone of its 2 files is there; is its drive mounted?\n");
  BinaryOutcome forced = Run({"--purge-offline", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out, "1\tpurged\tA.ZIP\n1\tpurged\tB.ZIP\n--purge-offline: 2 changes in 1 area\n");
  EXPECT_EQ(host.ReadFile("C:\\NAS\\SFFILES.BBS"), "Banner\r\n");
}

TEST_F(PurgeGuard, OneFileThereOrAnotherFileInTheDirectoryIsAnAreaToPurge) {
  host.WriteFile("C:\\NAS\\B.ZIP", "bbbb");
  EXPECT_EQ(Run({"--purge-offline"}).out, "1\tpurged\tA.ZIP\n--purge-offline: 1 change in 1 area\n");
  host.WriteFile("C:\\NAS\\SFFILES.BBS", kListing);
  host.Remove("C:\\NAS\\B.ZIP");
  host.WriteFile("C:\\NAS\\README.TXT", "not listed");
  EXPECT_EQ(Run({"--purge-offline"}).status, 0);
  EXPECT_EQ(host.ReadFile("C:\\NAS\\SFFILES.BBS"), "Banner\r\n");
}

// The directory lies on its parent's file system while the system's table
// of mounts names it as a mount point: nothing is mounted there, and what
// it holds (a stray file) is no sign of the area's drive.
TEST_F(PurgeGuard, AMountPointTheTableOfMountsNamesIsNotPurged) {
  host.WriteFile("C:\\NAS\\STRAY.TXT", "left on the disk below");
  host.WriteFile("fstab", "# a comment\n/dev/sdb1 " + host.HostPath("C:\\NAS") + " ext4 defaults 0 2\n");
  SetExpectedMountsFile(host.root() + "/fstab");
  std::string err;
  EXPECT_EQ(RunHere({"--purge-offline"}, err), 1);
  EXPECT_EQ(err, "orvanto: area 1: none of its 2 files is there; is its drive mounted? (--force to "
                 "purge anyway)\n");
  EXPECT_EQ(host.ReadFile("C:\\NAS\\SFFILES.BBS"), kListing);
  EXPECT_EQ(RunHere({"--purge-offline", "--force"}, err), 0) << err;
  EXPECT_EQ(host.ReadFile("C:\\NAS\\SFFILES.BBS"), "Banner\r\n");
  SetExpectedMountsFile("/etc/fstab");
}

// A drive once mounted there and now gone: the journal last saw the area's
// files on another file system than the one its directory lies on now.
TEST_F(PurgeGuard, AMountPointWhoseDriveTheJournalSawIsNotPurged) {
  const std::string nas = host.HostPath("C:\\NAS");
  // What the disk below the mount point holds: the listing and a stray
  // file a run wrote while nothing was mounted.
  host.WriteFile("C:\\NAS\\STRAY.TXT", "left on the disk below");
  if (mount("orvanto-test", nas.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  host.WriteFile("C:\\NAS\\SFFILES.BBS", "Banner\r\n" + kB + "\r\n" + kA + "\r\n");
  host.WriteFile("C:\\NAS\\A.ZIP", "aaaaa");
  host.WriteFile("C:\\NAS\\B.ZIP", "bbbb");
  BinaryOutcome sorted = Run({"--sort"});
  ASSERT_EQ(umount(nas.c_str()), 0) << std::strerror(errno);
  ASSERT_EQ(sorted.status, 0) << sorted.err;
  BinaryOutcome o = Run({"--purge-offline"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "orvanto: area 1: none of its 2 files is there; is its drive mounted? (--force "
                   "to purge anyway)\n");
  EXPECT_EQ(host.ReadFile("C:\\NAS\\SFFILES.BBS"), kListing);
  EXPECT_EQ(Run({"--check"}).out,
            "1\tall-missing\tC:\\NAS\\\tnone of its 2 files is there; is its drive mounted?\n"
            "1\tunlisted\tSTRAY.TXT\t22 bytes\n");
  EXPECT_EQ(Run({"--purge-offline", "--force"}).status, 0);
  EXPECT_EQ(host.ReadFile("C:\\NAS\\SFFILES.BBS"), "Banner\r\n");
}

}  // namespace
