// The real binary on boards it cannot wholly see, the way cron runs it: an
// area whose directory is out of reach is named by every command, a board
// seen through no drive is an error, and a run with nothing to say is silent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/host_builder.h"
#include "support/run_binary.h"

namespace {

// Every command that walks the areas; only --check reports an area out of
// reach on standard output.
const char* const kCommands[] = {"--check", "--catalog", "--resize", "--purge-offline", "--sort",
                                 "/S", "--test", "--list", "--find"};

class UnreachableAreas : public ::testing::Test {
 protected:
  // Area 1 C:\ONE\ in order, area 3 a CD-ROM area whose listings lie in C:\CD\;
  // area 2 is each case's.
  void SetUp() override {
    drive = host.MapDrive('C');
    host.MakeDir("C:\\ONE\\");
    host.MakeDir("C:\\TWO\\");
    host.MakeDir("C:\\CD\\");
    host.WriteListing("C:\\ONE\\SFFILES.BBS", {"Banner"},
                      {EntryLine("HERE.ZIP", 3, "01-01-96", "There")});
    host.WriteFile("C:\\ONE\\HERE.ZIP", "abc");
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    Board("C:\\TWO\\");
  }
  void Board(const std::string& second) {
    host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", second}, {"Disc", "D:\\", true}});
  }
  BinaryOutcome Run(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {}) {
    return RunBinary(ORVANTO_BINARY, host.root(), args, environment);
  }
  // Exit status, standard output and standard error, as one text to compare.
  static std::string Shown(const BinaryOutcome& o) {
    return "status " + std::to_string(o.status) + "\nout:\n" + o.out + "err:\n" + o.err;
  }
  static std::string Expected(int status, const std::string& out, const std::string& err) {
    return "status " + std::to_string(status) + "\nout:\n" + out + "err:\n" + err;
  }

  HostBuilder host;
  std::string drive;
};

TEST_F(UnreachableAreas, AnAreaOutOfReachIsAFindingAndNoCommandPassesItOver) {
  host.WriteFile("C:\\AFILE", "not a directory");
  ASSERT_EQ(symlink("LOOP", (drive + "/LOOP").c_str()), 0);
  host.MakeDir("C:\\SHUT\\");
  ASSERT_EQ(chmod((drive + "/SHUT").c_str(), 0), 0);
  struct Case {
    std::string directory;  // area 2's
    const char* kind;
    std::string problem;
    bool refused_to_root;   // root reads any directory
  } const cases[] = {
      {"D:\\FILES\\", "unmapped-drive",
       "drive D: is mapped by neither ORVANTO_DRIVE_D nor a DOSBox mount", true},
      {"C:\\GONE\\", "no-directory", drive + "/GONE: no such directory", true},
      {"C:\\GONE\\SUB\\", "no-directory", drive + "/GONE: no such directory", true},
      {"C:\\AFILE\\", "no-directory", drive + "/AFILE: not a directory", true},
      {"C:\\AFILE\\SUB\\", "no-directory", drive + "/AFILE: not a directory", true},
      {"C:\\LOOP\\", "no-directory",
       drive + "/LOOP: cannot be read (Too many levels of symbolic links)", true},
      {"C:\\SHUT\\", "no-directory", drive + "/SHUT: cannot be read (Permission denied)", false},
  };
  for (const Case& c : cases) {
    if (!c.refused_to_root && geteuid() == 0) continue;
    Board(c.directory);
    const std::string skipped =
        "orvanto: area 2 skipped: " + c.directory + " cannot be reached (" + c.problem + ")\n";
    for (const char* command : kCommands) {
      std::string out, err = skipped;
      if (std::string(command) == "--check") {
        out = "2\t" + std::string(c.kind) + "\t" + c.directory + "\t" + c.problem + "\n";
        err = "";
      } else if (std::string(command) == "--find") {
        out = "";
      } else if (std::string(command) != "--test" && command[0] == '-') {
        out = std::string(command) + ": 0 changes in 0 areas, some areas left alone\n";
      }
      std::vector<std::string> args = {command};
      if (std::string(command) == "--find") args.push_back("NOPE.ZIP");
      BinaryOutcome run = Run(args);
      // What the list and the test make of the areas within reach is
      // their own business.
      if (std::string(command) == "--list" || std::string(command) == "--test") out = run.out;
      EXPECT_EQ(Shown(run), Expected(1, out, err)) << c.directory << " " << command;
    }
  }
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"),
            "Banner\r\n" + EntryLine("HERE.ZIP", 3, "01-01-96", "There") + "\r\n");
}

TEST_F(UnreachableAreas, TheBoardAsAWholeCleanSilentOrOutOfReach) {
  const std::string nothing =
      "orvanto: no area's directory can be reached, area 1's D:\\ONE\\ among them (drive D: is "
      "mapped by neither ORVANTO_DRIVE_D nor a DOSBox mount)\n"
      "orvanto: map the drives with ORVANTO_DRIVE_<L>=DIR or, for a board under DOSBox, "
      "--dosbox-conf FILE\n";
  // A CD-ROM drive whose disc is not in: its mount point stands empty.
  host.MakeDir("disc");
  host.WriteFile("dosbox.conf", "[autoexec]\nmount d " + host.root() + "/disc -t cdrom\n");
  const std::string conf = "ORVANTO_DOSBOX_CONF=" + host.root() + "/dosbox.conf";
  struct Case {
    std::vector<HostArea> areas;
    std::vector<std::string> args;
    int status;
    std::string out, err;
    std::vector<std::string> environment = {};
  } const cases[] = {
      // In order, and nothing to do: nothing to say.
      {{}, {"--check"}, 0, "", ""},
      {{}, {"--catalog"}, 0, "", ""},
      {{}, {"--resize", "--dry-run"}, 0, "", ""},
      {{}, {"--purge-offline", "1"}, 0, "", ""},
      {{}, {"--sort"}, 0, "", ""},
      {{}, {"/S"}, 0, "", ""},
      // Unless asked.
      {{}, {"--check", "--verbose"}, 0, "--check: 0 findings in 0 areas\n", ""},
      {{}, {"--verbose", "--sort"}, 0, "--sort: 0 changes in 0 areas\n", ""},
      {{}, {"--catalog", "--dry-run", "--verbose"}, 0,
       "--catalog: 0 changes in 0 areas (dry run: nothing written)\n", ""},
      // Seen through no drive at all.
      {{{"One", "D:\\ONE\\"}, {"Two", "C:\\GONE\\"}}, {"--check"}, 2, "", nothing},
      {{{"One", "D:\\ONE\\"}, {"Two", "C:\\GONE\\"}}, {"--sort", "2"}, 2, "", nothing},
      {{{"One", "D:\\ONE\\"}, {"Two", "C:\\GONE\\"}}, {"/S"}, 2, "", nothing},
      // The disc not in: only the check counts it out of reach.
      {{{"One", "C:\\ONE\\"}, {"Disc", "D:\\FILES\\"}}, {"--check", "--verbose"}, 1,
       "2\tno-directory\tD:\\FILES\\\t" + host.root() + "/disc/FILES: no such directory\n"
       "--check: 1 finding in 1 area\n", "", {conf}},
      {{{"One", "C:\\ONE\\"}, {"Disc", "D:\\FILES\\"}}, {"--sort"}, 0, "", "", {conf}},
      {{{"One", "C:\\ONE\\"}, {"Disc", "D:\\FILES\\"}}, {"--resize"}, 0, "", "", {conf}},
      {{{"One", "C:\\ONE\\"}, {"Disc", "D:\\FILES\\"}}, {"/S"}, 0, "", "", {conf}},
  };
  for (const Case& c : cases) {
    if (c.areas.empty())
      Board("C:\\TWO\\");
    else
      host.WriteAreas(c.areas);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(Shown(Run(c.args, c.environment)), Expected(c.status, c.out, c.err)) << shown;
  }
}

}  // namespace
