// The real binary in a pseudo-terminal, started where there is no area file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/pty_terminal.h"

namespace {

class EmptyDirectory {
 public:
  EmptyDirectory() {
    char name[] = "/tmp/orvanto-empty-XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~EmptyDirectory() {
    if (!path_.empty()) rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(NotFoundScreen, ShowsTheBoxEndsWithZeroAndGivesTheTerminalBack) {
  EmptyDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  PtyTerminal term(80, 25);
  ASSERT_TRUE(term.Start(ORVANTO_BINARY, {}, dir.path()));
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0) << term.Dump();
  EXPECT_TRUE(term.CookedMode());

  // The box stays on the terminal after the end.
  EXPECT_EQ(term.TextAt(30, 3, 22), "SFFAREA.DAT NOT FOUND!") << term.Dump();
  EXPECT_EQ(term.TextAt(9, 5, 63),
            "Please run this program from the same directory as SFFAREA.DAT.")
      << term.Dump();
  EXPECT_EQ(term.TextAt(16, 7, 49), "This is the directory where SPITFIRE.EXE resides.")
      << term.Dump();
  EXPECT_EQ(term.TextAt(30, 9, 21), "Remedy and try again.") << term.Dump();
  EXPECT_EQ(term.TextAt(1, 1, 1), "┌");
  EXPECT_EQ(term.TextAt(80, 10, 1), "┘");
  // Black text on LightGray, the frame's light edge White.
  EXPECT_EQ(term.CellAt(30, 3).fg, 0);
  EXPECT_EQ(term.CellAt(30, 3).bg, 7);
  EXPECT_EQ(term.CellAt(80, 5).fg, 15);

  // The shell's prompt comes on row 12, one empty row below the box.
  EXPECT_EQ(term.cursor_row(), 12) << term.Dump();
  EXPECT_EQ(term.cursor_column(), 1);
  EXPECT_TRUE(term.cursor_visible());
}

// The DOSBox option alone hands the DOS program's start on to the screens.
TEST(NotFoundScreen, ComesAlsoAfterTheDosboxOptionAlone) {
  EmptyDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string conf = dir.path() + "/dosbox.conf";
  std::ofstream(conf) << "[autoexec]\nmount c .\n";
  PtyTerminal term(80, 25);
  ASSERT_TRUE(term.Start(ORVANTO_BINARY, {"--dosbox-conf", conf}, dir.path()));
  const bool exited = term.WaitForExit();
  unlink(conf.c_str());
  ASSERT_TRUE(exited) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0) << term.Dump();
  EXPECT_EQ(term.TextAt(30, 3, 22), "SFFAREA.DAT NOT FOUND!") << term.Dump();
  EXPECT_TRUE(term.CookedMode());
}

}  // namespace
