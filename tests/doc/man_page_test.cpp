#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const std::string kManPage = std::string(ORVANTO_SOURCE_DIR) + "/doc/orvanto.1";

// Standard output and error of a shell command, and its exit status.
int Capture(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char block[4096];
  while (std::size_t n = std::fread(block, 1, sizeof block, pipe)) output.append(block, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ManPage, RendersWithoutAWarning) {
  std::string output;
  if (Capture("command -v groff", output) != 0) GTEST_SKIP() << "groff is not installed";
  EXPECT_EQ(Capture("groff -man -ww -z '" + kManPage + "'", output), 0);
  EXPECT_EQ(output, "");
  // And as man(1) shows it, without warnings either.
  EXPECT_EQ(Capture("LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -ww -Tutf8 '" + kManPage + "' >/dev/null",
                    output),
            0);
  EXPECT_EQ(output, "");
}

TEST(ManPage, CoversTheKeysTheOptionsTheEnvironmentAndTheFiles) {
  std::ifstream in(kManPage);
  ASSERT_TRUE(in) << kManPage;
  std::stringstream text;
  text << in.rdbuf();
  // Words as the roff source spells them (a hyphen is written \-).
  const char* words[] = {
      // the file list's keys and the editor's
      ".B D\n", "ALT\\-D", ".B U\n", "CTRL\\-U", ".B M\n", "ALT\\-M", ".B F1\n", ".B F8\n",
      ".B F10\n", ".B E\n", "ALT\\-T", "F2 \", \" F3", "SPACE", "BACKSPACE", "ALT\\-S", "ALT\\-X",
      "ALT\\-H",
      // the command line
      ".B /S\n", "\\-\\-help", "\\-\\-version", "\\-\\-check", "\\-\\-catalog", "\\-\\-resize",
      "\\-\\-purge\\-offline", "\\-\\-sort", "\\-\\-dry\\-run", "\\-\\-dosbox\\-conf",
      // exit codes
      ".B 0\n", ".B 1\n", ".B 2\n", ".B 3\n", ".B 5\n", ".B 100\n", ".B 101\n", ".B 203\n",
      // the environment
      "ORVANTO_DRIVE_", "ORVANTO_DOSBOX_CONF", "ESCDELAY",
      // the files and the locking
      "SFFAREA.DAT", "sfnode.dat", "SFSYSTEM.DAT", "CONFS.DAT", "SFFILES.BBS", "SFFILES.BAK",
      "TAGGED.LST", ".SH LOCKING", "flock"};
  for (const char* word : words) EXPECT_NE(text.str().find(word), std::string::npos) << word;
}

// One version: the program's, as the build gives it, in the manual page,
// the README and --version, beside the DOS program's that the screens show.
TEST(ManPage, TheManualTheReadmeAndTheProgramGiveOneVersion) {
  std::ifstream man(kManPage), readme(std::string(ORVANTO_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(man && readme);
  std::stringstream man_text, readme_text;
  man_text << man.rdbuf();
  readme_text << readme.rdbuf();
  const std::string program = std::string("ORVANTO ") + ORVANTO_VERSION;
  const std::string dos = std::string("ORVANTO v") + ORVANTO_DOS_VERSION;
  EXPECT_NE(man_text.str().find(".TH ORVANTO 1 \"2026\" \"" + program + "\""), std::string::npos);
  EXPECT_NE(man_text.str().find(std::string(ORVANTO_VERSION) + ", with the screens of the DOS program\n" + dos),
            std::string::npos);
  EXPECT_NE(readme_text.str().find(program + ", with the screens of the DOS program " + dos),
            std::string::npos);
  std::string version;
  ASSERT_EQ(Capture(std::string("'") + ORVANTO_BINARY + "' --version", version), 0);
  EXPECT_EQ(version.substr(0, version.find('\n')),
            "orvanto " + std::string(ORVANTO_VERSION) + " (the screens of " + dos + ")");
}
