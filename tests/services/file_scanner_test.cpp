#include "services/file_scanner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/host_builder.h"
#include "support/left_behind.h"

using Words = std::vector<std::string>;

TEST(ScanCommand, SplitOnBlanksWithQuotesAndNoShell) {
  const struct {
    const char* text;
    Words words;
  } cases[] = {
      {"clamdscan --no-summary %f", {"clamdscan", "--no-summary", "%f"}},
      {"  scan\t %f  ", {"scan", "%f"}},
      {"'/opt/my scanner/scan' --file=%f", {"/opt/my scanner/scan", "--file=%f"}},
      {"scan \"a 'b' c\" '' %f", {"scan", "a 'b' c", "", "%f"}},
      {"scan %f; rm -rf / $(x) `y` |z", {"scan", "%f;", "rm", "-rf", "/", "$(x)", "`y`", "|z"}},
      {"sc'an 'me %f", {"scan me", "%f"}},
  };
  for (const auto& c : cases) {
    Words words;
    std::string error;
    EXPECT_TRUE(SplitScanCommand(c.text, words, error)) << c.text << ": " << error;
    EXPECT_EQ(words, c.words) << c.text;
  }
  const struct {
    const char* text;
    const char* error;
  } mistakes[] = {
      {"", "no command"},
      {"   ", "no command"},
      {"'' %f", "no command"},
      {"clamdscan", "no %f where the file's path goes"},
      {"%f", "no %f where the file's path goes"},
      {"scan 'open %f", "the quote ' is not closed"},
      {"scan \"open %f", "the quote \" is not closed"},
  };
  for (const auto& m : mistakes) {
    Words words;
    std::string error;
    EXPECT_FALSE(SplitScanCommand(m.text, words, error)) << m.text;
    EXPECT_EQ(error, m.error) << m.text;
  }
}

TEST(ScanCommand, OutcomesByExitAndTheFileAsOneArgument) {
  const std::string path = "/tmp/a dir; x/$(y) FILE.ZIP";
  const struct {
    Words words;
    ScanOutcome::Kind kind;
    std::string detail;
  } cases[] = {
      {{"/bin/sh", "-c", "[ \"$1\" = '" + path + "' ] && [ $# = 1 ]", "sh", "%f"}, ScanOutcome::kClean, ""},
      {{"/bin/sh", "-c", "printf '\\n \\n%s: FOUND\\r\\nnext\\n' \"$1\"; exit 1", "sh", "%f"},
       ScanOutcome::kFound, path + ": FOUND"},
      {{"/bin/sh", "-c", "exit 1", "sh", "%f"}, ScanOutcome::kFound, "(nothing printed)"},
      {{"/bin/sh", "-c", "echo broken; exit 2", "sh", "%f"}, ScanOutcome::kError, "exit 2: broken"},
      {{"/bin/sh", "-c", "kill -9 $$", "sh", "%f"}, ScanOutcome::kError, "ended by signal 9"},
      {{"/no/such/scanner", "%f"}, ScanOutcome::kNotStarted, "cannot be started: No such file or directory"},
      // Killed with what it started, which holds the output open.
      {{"/bin/sh", "-c", "sleep 600 & sleep 600", "sh", "%f"}, ScanOutcome::kError, "no answer within 1 s"},
  };
  for (const auto& c : cases) {
    ScanOutcome outcome = ScanFile(c.words, path, 1000);
    EXPECT_EQ(outcome.kind, c.kind) << c.words.back() << " " << outcome.detail;
    EXPECT_EQ(outcome.detail, c.detail) << c.words[2 % c.words.size()];
  }
}

// The outcome is the scanner's own exit, taken when it ends, however long
// a process it started holds its output; what it left in its group is
// killed then. One that left the group is beyond reach, but holds up
// nothing either.
TEST(ScanCommand, TheScannersOwnExitCountsAndWhatItLeftBehindEnds) {
  HostBuilder host;
  const std::string path = host.root() + "/X.ZIP";
  const struct {
    const char* what;
    const char* redirect;
    bool own_session;
    std::string end;
    ScanOutcome::Kind kind;
    std::string detail;
  } cases[] = {
      {"clean, its output held", "", false, "exit 0", ScanOutcome::kClean, ""},
      {"clean, its output let go", ">/dev/null 2>&1", false, "exit 0", ScanOutcome::kClean, ""},
      {"a finding, its output held", "", false, "echo \"$1: FOUND\"; exit 1", ScanOutcome::kFound,
       path + ": FOUND"},
      {"clean, its output held out of the group", "", true, "exit 0", ScanOutcome::kClean, ""},
  };
  for (const auto& c : cases) {
    const LeftBehind left(host.root());
    const std::string script = left.Start(c.redirect, c.own_session) + "; " + c.end;
    ScanOutcome outcome = ScanFile({"/bin/sh", "-c", script, "sh", "%f"}, path, 2000);
    EXPECT_EQ(outcome.kind, c.kind) << c.what << ": " << outcome.detail;
    EXPECT_EQ(outcome.detail, c.detail) << c.what;
    EXPECT_EQ(left.RanOn(), c.own_session) << c.what;
  }
}

// %f is always a path from the root: a relative one (a drive mapped to
// "-rf") would start with '-' and be taken for the scanner's option.
TEST(ScanCommand, TheFileIsGivenFromTheRoot) {
  HostBuilder host;
  host.Enter();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = cwd;
  const struct {
    std::string path, given;
  } cases[] = {
      {"-rf/A1/X.ZIP", here + "/-rf/A1/X.ZIP"},
      {"./-x", here + "/-x"},
      {"X.ZIP", here + "/X.ZIP"},
      {"/srv/bbs/-rf/X.ZIP", "/srv/bbs/-rf/X.ZIP"},
  };
  // The scanner names what it was given as a finding.
  const Words words = {"/bin/sh", "-c", "printf '%s\\n' \"$1\"; exit 1", "sh", "%f"};
  for (const auto& c : cases) {
    ScanOutcome outcome = ScanFile(words, c.path, 10000);
    EXPECT_EQ(outcome.kind, ScanOutcome::kFound) << c.path << " " << outcome.detail;
    EXPECT_EQ(outcome.detail, c.given) << c.path;
  }
}
