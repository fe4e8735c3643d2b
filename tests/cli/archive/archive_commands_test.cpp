// --test and --scan-cmd from the command line, the way cron runs them: the
// findings in the check's form, the exit status, the results kept between
// runs, and a scanner that is given each file's path as one argument with
// no shell in between.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "services/archive_integrity.h"
#include "services/result_cache.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"
#include "support/left_behind.h"
#include "support/run_binary.h"

namespace {

std::string Noise(std::size_t size) {
  std::mt19937 random(5);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

const std::vector<ArchiveMember> kMembers = {{"File_Id.Diz", "A tool\r\n"}, {"DATA.BIN", Noise(5000)}};

class TestCommands : public ::testing::Test {
 protected:
  // Drive C lies in a folder whose name holds blanks and a ';', which a
  // shell would take for the end of a command.
  void SetUp() override {
    drive = host.MapDrive('C', "bbs files; touch PWNED");
    host.MakeDir("C:\\ONE\\");
    host.MakeDir("C:\\TWO\\");
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}});
    host.WriteListing("C:\\ONE\\SFFILES.BBS", {}, {});
    host.WriteListing("C:\\TWO\\SFFILES.BBS", {}, {});
  }
  BinaryOutcome Run(std::vector<std::string> args) {
    return RunBinary(ORVANTO_BINARY, host.root(), args, {"XDG_CACHE_HOME=" + host.root() + "/cache"});
  }
  std::string Path(const std::string& dos) { return host.HostPath(dos); }
  void Zip(const std::string& dos) {
    std::string why;
    ASSERT_TRUE(WriteArchive(Path(dos), "zip", kMembers, {"", "zip:compression=store", ""}, &why)) << why;
  }
  // Turns a byte of DATA.BIN over and gives the file back its size and
  // modification time, so that only its bytes tell it changed.
  void FlipKeepingTime(const std::string& dos) {
    struct stat st;
    ASSERT_EQ(stat(Path(dos).c_str(), &st), 0);
    std::string bytes = host.ReadFile(dos);
    std::size_t at = bytes.find(kMembers[1].bytes.substr(0, 32));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 100] = static_cast<char>(bytes[at + 100] ^ 1);
    host.WriteFile(dos, bytes);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(dos).c_str(), times, 0), 0);
  }

  HostBuilder host;
  std::string drive;
};

}  // namespace

TEST_F(TestCommands, FindingsInTheCheckFormAndTheExitStatus) {
  Zip("C:\\ONE\\GOOD.ZIP");
  host.WriteFile("C:\\ONE\\FLIP.ARC", StoredArcBytes(kMembers));
  std::string arc = host.ReadFile("C:\\ONE\\FLIP.ARC");
  arc[arc.find(kMembers[1].bytes.substr(0, 32)) + 7] ^= 4;
  host.WriteFile("C:\\ONE\\FLIP.ARC", arc);
  std::string why;
  ASSERT_TRUE(WriteWithArchiver(Path("C:\\ONE\\LOCKED.ARJ"), "/usr/bin/arj", {"a", "-y", "-gsecret"},
                                kMembers, &why))
      << why;
  host.WriteFile("C:\\ONE\\TEXT.ZIP", "Not an archive\r\n");
  host.WriteFile("C:\\ONE\\README.TXT", "Not an archive either, and not said to be one\r\n");
  ASSERT_EQ(mkfifo(Path("C:\\ONE\\PIPE.ZIP").c_str(), 0644), 0);
  Zip("C:\\TWO\\ALSO.ZIP");

  BinaryOutcome o = Run({"--test", "--verbose"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out,
            "1\tnot-an-archive\tPIPE.ZIP\tnot a regular file\n"
            "1\tdamaged-archive\tFLIP.ARC\tDATA.BIN: Checksum failed!\n"
            "1\tencrypted\tLOCKED.ARJ\tFile_Id.Diz: needs a password\n"
            "1\tnot-an-archive\tTEXT.ZIP\tno archive format libarchive or lsar reads\n"
            "--test: 4 findings in 1 area\n");
  EXPECT_EQ(o.err, "");
  o = Run({"--test", "2"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");

  const struct {
    std::vector<std::string> args;
    const char* err;
  } mistakes[] = {
      {{"--test", "--test-timeout", "0"},
       "orvanto: option '--test-timeout' takes a number of seconds from 1 to 86400, not '0'\n"},
      {{"--test", "--scan-timeout=5"}, "orvanto: option '--scan-timeout' goes with --scan-cmd\n"},
      {{"--test", "--scan-cmd", "clamdscan"},
       "orvanto: option '--scan-cmd': no %f where the file's path goes\n"},
      {{"--test", "--scan-cmd", "scan 'open %f"}, "orvanto: option '--scan-cmd': the quote ' is not closed\n"},
      {{"--check", "--test-timeout", "5"}, "orvanto: option '--test-timeout' goes with --test\n"},
      {{"--check", "--no-cache"}, "orvanto: option '--no-cache' goes with --check --content or --test\n"},
  };
  for (const auto& m : mistakes) {
    o = Run(m.args);
    EXPECT_EQ(o.status, 2) << m.args[1];
    EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), m.err) << m.args[1];
    EXPECT_EQ(o.out, "");
  }
}

// The second run reads no archive it has read before: a file whose bytes
// changed behind an unchanged size and time is taken as it was. --no-cache
// reads it again, and so does a run after its time changed.
TEST_F(TestCommands, TheKeptResultsSpareASecondRunTheReading) {
  Zip("C:\\ONE\\GOOD.ZIP");
  Zip("C:\\ONE\\LATER.ZIP");
  BinaryOutcome o = Run({"--test"});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  struct stat st;
  ASSERT_EQ(stat((host.root() + "/cache/orvanto/file-tests").c_str(), &st), 0);
  FlipKeepingTime("C:\\ONE\\GOOD.ZIP");
  FlipKeepingTime("C:\\ONE\\LATER.ZIP");
  o = Run({"--test"});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.out, "");
  o = Run({"--test", "--no-cache"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out.find("1\tdamaged-archive\tGOOD.ZIP\tDATA.BIN: ZIP bad CRC"), 0u) << o.out;
  // A changed time is a changed file.
  ASSERT_EQ(utimensat(AT_FDCWD, Path("C:\\ONE\\LATER.ZIP").c_str(), nullptr, 0), 0);
  o = Run({"--test"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out.find("GOOD.ZIP"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("1\tdamaged-archive\tLATER.ZIP\tDATA.BIN: ZIP bad CRC"), std::string::npos) << o.out;
}

// A drive mapped to a relative folder whose name starts with '-' gives
// the scanner a path from the root all the same, never one that it could
// take for an option.
TEST_F(TestCommands, TheScannerGetsAPathFromTheRootWhateverTheDriveMaps) {
  const std::string log = host.root() + "/calls.log";
  host.WriteFile("scanner", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\nexit 0\n");
  ASSERT_EQ(chmod((host.root() + "/scanner").c_str(), 0755), 0);
  host.MakeDir("-rf/ONE");
  host.WriteFile("-rf/ONE/SFFILES.BBS", "");
  host.WriteFile("-rf/ONE/X.ZIP", "x");
  char* real = realpath(host.root().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string root = real;
  free(real);
  BinaryOutcome o = RunBinary(ORVANTO_BINARY, host.root(),
                              {"--test", "--scan-cmd", "'" + host.root() + "/scanner' %f", "1"},
                              {"XDG_CACHE_HOME=" + host.root() + "/cache", "ORVANTO_DRIVE_C=-rf"});
  EXPECT_EQ(o.status, 1) << o.err;  // X.ZIP is no archive
  EXPECT_EQ(host.ReadFile("calls.log"), root + "/-rf/ONE/X.ZIP\n");
}

TEST_F(TestCommands, TheScannerGetsThePathAsOneArgumentAndNoShell) {
  const std::string log = host.root() + "/calls.log";
  host.WriteFile("scanner", "#!/bin/sh\n"
                            "printf '%s|' \"$#\" \"$@\" >> '" + log + "'; echo >> '" + log + "'\n"
                            "case \"$1\" in\n"
                            "  *BAD.TXT) printf '\\n%s: Eicar-Signature FOUND\\nmore\\n' \"$1\"; exit 1;;\n"
                            "  *HANG.TXT) sleep 600;;\n"
                            "  *ODD.TXT) printf 'odd \\033]0;owned\\007 text\\n'; exit 2;;\n"
                            "esac\n"
                            "exit 0\n");
  ASSERT_EQ(chmod((host.root() + "/scanner").c_str(), 0755), 0);
  for (const char* name : {"GOOD.TXT", "BAD.TXT", "HANG.TXT", "ODD.TXT"})
    host.WriteFile(std::string("C:\\ONE\\") + name, name);
  const std::string dir = drive + "/ONE/";
  const std::string command = "'" + host.root() + "/scanner' %f ';' \"$(touch PWNED)\"";

  BinaryOutcome o = Run({"--test", "--scan-cmd", command, "--scan-timeout", "1"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out,
            "1\tscan-failed\tBAD.TXT\t" + dir + "BAD.TXT: Eicar-Signature FOUND\n"
            "1\tscan-error\tHANG.TXT\tno answer within 1 s\n"
            "1\tscan-error\tODD.TXT\texit 2: odd " + o.out.substr(o.out.rfind("exit 2: odd ") + 12));
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(o.out.find('\x07'), std::string::npos);
  // Each call: four arguments, the path whole, the rest as written.
  std::string calls = host.ReadFile("calls.log");
  for (const char* name : {"GOOD.TXT", "BAD.TXT", "HANG.TXT", "ODD.TXT"})
    EXPECT_NE(calls.find("3|" + dir + name + "|;|$(touch PWNED)|\n"), std::string::npos) << calls;
  EXPECT_FALSE(host.ReadFile("PWNED").size() > 0 || access((host.root() + "/PWNED").c_str(), F_OK) == 0);

  // Kept: the clean and the found, for this command line only; a failure
  // of the scanner's own is asked again.
  host.Remove("calls.log");
  o = Run({"--test", "--scan-cmd", command, "--scan-timeout", "1"});
  EXPECT_EQ(o.status, 1);
  calls = host.ReadFile("calls.log");
  EXPECT_EQ(calls.find("GOOD.TXT"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("BAD.TXT"), std::string::npos) << calls;
  EXPECT_NE(calls.find("HANG.TXT"), std::string::npos) << calls;
  EXPECT_NE(o.out.find("1\tscan-failed\tBAD.TXT\t" + dir + "BAD.TXT: Eicar-Signature FOUND\n"),
            std::string::npos);
  host.Remove("calls.log");
  o = Run({"--test", "--scan-cmd", command + " again", "--scan-timeout", "1"});
  EXPECT_NE(host.ReadFile("calls.log").find("GOOD.TXT"), std::string::npos);
}

// A scanner that cannot be started ends the run at once with one line
// naming it: never one scan-error per file, every night, without the cause.
TEST_F(TestCommands, AScannerThatCannotStartEndsTheRunWithOneLine) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) host.WriteFile(std::string("C:\\ONE\\") + name, name);
  host.WriteFile("noexec", "#!/bin/sh\nexit 0\n");
  host.WriteFile("lost", "#!/no/such/interpreter\nexit 0\n");
  ASSERT_EQ(chmod((host.root() + "/lost").c_str(), 0755), 0);
  const struct {
    std::string command;
    std::string err;
  } cases[] = {
      {"clamdscan --no-summary %f",
       "orvanto: option '--scan-cmd': clamdscan cannot be started: not found in PATH (" +
           std::string(getenv("PATH")) + ")\n"},
      {host.root() + "/noexec %f",
       "orvanto: option '--scan-cmd': " + host.root() + "/noexec cannot be started: Permission denied\n"},
      {host.root() + "/lost %f", "orvanto: option '--scan-cmd': " + host.root() +
                                     "/lost cannot be started: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    BinaryOutcome o = Run({"--test", "--scan-cmd", c.command});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
  }
}

// gzip's own checks hold for --test: a member whose CRC is wrong is damage,
// in a plain .GZ and under a tar, and so is a stream of zeros that
// unpacks past its cap, which a tar reader takes for an empty archive.
TEST_F(TestCommands, AGzipIsReadToItsEndWithItsCrc) {
  const std::string text = Noise(30000);
  host.WriteFile("C:\\ONE\\GOOD.GZ", GzipBytes(text));
  std::string gz = GzipBytes(text);
  gz[gz.size() - 8] ^= 1;
  host.WriteFile("C:\\ONE\\BADCRC.GZ", gz);
  std::string why;
  ASSERT_TRUE(WriteArchive(Path("C:\\ONE\\BAD.TGZ"), "ustar", kMembers, {"gzip", "", ""}, &why)) << why;
  std::string tgz = host.ReadFile("C:\\ONE\\BAD.TGZ");
  tgz[tgz.size() - 8] ^= 1;
  host.WriteFile("C:\\ONE\\BAD.TGZ", tgz);
  host.WriteFile("C:\\ONE\\ZEROS.GZ", GzipBytes("", 160u << 20));
  struct stat st;
  ASSERT_EQ(stat(Path("C:\\ONE\\ZEROS.GZ").c_str(), &st), 0);
  ASSERT_LT(100u * 1024 * 1024 + 200u * static_cast<uint64_t>(st.st_size), 160u << 20);

  BinaryOutcome o = Run({"--test"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out,
            "1\tdamaged-archive\tBAD.TGZ\tgzip bad CRC\n"
            "1\tdamaged-archive\tBADCRC.GZ\tgzip bad CRC\n"
            "1\tdamaged-archive\tZEROS.GZ\tunpacks past the limit\n");
  EXPECT_EQ(o.err, "");
}

// What a test that took a gzip's CRC on trust kept of a file is read again.
TEST_F(TestCommands, AResultKeptByTheEarlierTestIsNotTaken) {
  std::string gz = GzipBytes(Noise(30000));
  gz[gz.size() - 8] ^= 1;
  host.WriteFile("C:\\ONE\\BADCRC.GZ", gz);
  struct stat st;
  ASSERT_EQ(stat(Path("C:\\ONE\\BADCRC.GZ").c_str(), &st), 0);
  const char* before = getenv("XDG_CACHE_HOME");
  const std::string kept_before = before ? before : "";
  setenv("XDG_CACHE_HOME", (host.root() + "/cache").c_str(), 1);
  {
    ResultCache cache("file-tests", true);
    ArchiveTestResult clean;
    clean.tested = true;
    cache.Put(st, "archive-test 1", TestMessage(clean));
    ASSERT_TRUE(cache.Save());
  }
  if (before) setenv("XDG_CACHE_HOME", kept_before.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");

  BinaryOutcome o = Run({"--test"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "1\tdamaged-archive\tBADCRC.GZ\tgzip bad CRC\n");
}

// A scanner that ends clean is clean, however long a process it started
// keeps its output open; that process ends with it.
TEST_F(TestCommands, AScannersOwnExitIsTheAnswerWhateverItLeftBehind) {
  const LeftBehind left(host.root());
  host.WriteFile("scanner", "#!/bin/sh\n" + left.Start("") + "\nexit 0\n");
  ASSERT_EQ(chmod((host.root() + "/scanner").c_str(), 0755), 0);
  host.WriteFile("C:\\ONE\\GOOD.TXT", "clean");
  BinaryOutcome o = Run({"--test", "1", "--scan-cmd", "'" + host.root() + "/scanner' %f", "--scan-timeout", "3"});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_FALSE(left.RanOn());
}
