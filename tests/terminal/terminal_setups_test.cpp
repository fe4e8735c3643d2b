// The real binary in terminals as sysops have them: GNU screen as it comes,
// 80x24, the Linux console's terminfo, a terminal without colours, and the
// ways out that must leave the shell a fresh line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include "support/host_builder.h"
#include "support/pty_terminal.h"

namespace {

std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return "";
}

class TerminalSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    drive = host.MapDrive('C');
    host.MakeDir("C:\\UP\\");
    host.MakeDir("C:\\UTIL\\");
    host.WriteAreas({{"Uploads", "C:\\UP\\"}, {"Utilities", "C:\\UTIL\\"}});
    host.WriteNode("", "");
    host.WriteListing("C:\\UTIL\\SFFILES.BBS", {"Banner line"},
                      {EntryLine("ZIP.ZIP", 2000, "01-01-96", "last by name"),
                       EntryLine("ARJ.EXE", 1000, "02-02-96", "first by name")});
  }
  bool Start(PtyTerminal& term, std::vector<std::string> environment = {}) {
    environment.insert(environment.begin(), "ORVANTO_DRIVE_C=" + drive);
    return term.Start(ORVANTO_BINARY, {}, host.root(), environment);
  }
  bool AtAreaList(PtyTerminal& term) {
    return term.WaitForText("- Select An Area To Work On -", 26, 4) &&
           term.WaitFor([&] { return term.RowText(23).find("Area 1 of 2") != std::string::npos; });
  }

  HostBuilder host;
  std::string drive;
};

// ESC leaves an area at once inside GNU screen in its default set-up,
// where a lone ESC would be held back while the mouse is on.
TEST_F(TerminalSetup, UnderGnuScreenEscActsAtOnce) {
  const std::string screen = OnPath("screen");
  if (screen.empty()) GTEST_SKIP() << "GNU screen is not installed";
  const std::string sockets = host.root() + "/screen-sockets";
  ASSERT_EQ(mkdir(sockets.c_str(), 0700), 0);
  PtyTerminal term;
  ASSERT_TRUE(term.Start(screen, {"-ln", "-c", "/dev/null", ORVANTO_BINARY}, host.root(),
                         {"ORVANTO_DRIVE_C=" + drive, "SCREENDIR=" + sockets,
                          "SYSSCREENRC=/dev/null", "HOME=" + host.root()}));
  ASSERT_TRUE(AtAreaList(term)) << term.Dump();
  term.Send("\x1b[B\r");  // Down, ENTER
  ASSERT_TRUE(term.WaitForText("- Select A File To Work On -", 27, 4)) << term.Dump();
  term.Send("\x1b");  // ESC alone, and no key after it
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  // The mouse was left to screen, which would otherwise ask the terminal
  // outside for it.
  EXPECT_EQ(term.output().find("\x1b[?1000h"), std::string::npos);
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
}

TEST_F(TerminalSetup, TheMouseIsLeftOffInScreenUnlessAskedFor) {
  struct Case {
    std::vector<std::string> environment;
    bool mouse;
  } cases[] = {
      {{"STY=1234.pts-0.host"}, false},
      {{"TERM=screen"}, false},
      {{"TERM=screen.xterm-256color"}, false},
      {{"TERM=screen", "TMUX=/tmp/tmux-0/default,1,0"}, true},  // tmux's TERM
      {{"STY=1234.pts-0.host", "ORVANTO_MOUSE=1"}, true},
      {{}, true},
      {{"ORVANTO_MOUSE=0"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.environment));
    PtyTerminal term;
    ASSERT_TRUE(Start(term, c.environment));
    ASSERT_TRUE(AtAreaList(term)) << term.Dump();
    term.Send("\x1bx");
    ASSERT_TRUE(term.WaitForExit()) << term.Dump();
    EXPECT_EQ(term.output().find("\x1b[?1000h") != std::string::npos, c.mouse);
  }
}

// A default xterm window, or tmux's pane under its status line: 80x24
// shows every row but the date, memory and clock row, each where it
// stands on 25 rows.
TEST_F(TerminalSetup, On80x24TheScreensRunWithoutTheBottomRow) {
  PtyTerminal full;
  ASSERT_TRUE(Start(full));
  ASSERT_TRUE(AtAreaList(full)) << full.Dump();
  PtyTerminal term(80, 24);
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(AtAreaList(term)) << term.Dump();
  for (int row = 1; row <= 24; ++row) {
    // Row 3's lamps may differ between the runs; its text may not.
    EXPECT_EQ(term.RowText(row), full.RowText(row)) << row << "\n" << term.Dump();
    for (int column = 1; column <= 80; ++column)
      if (row != 3) {
        ASSERT_EQ(term.CellAt(column, row).bg, full.CellAt(column, row).bg) << column << "," << row;
      }
  }
  // The screens work there as anywhere: into an area and back.
  term.Send("\x1b[B\r");
  ASSERT_TRUE(term.WaitForText("ARJ.EXE", 2, 7) || term.WaitForText("ZIP.ZIP", 2, 6)) << term.Dump();
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  term.Send("\x1bx");
  full.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  ASSERT_TRUE(full.WaitForExit()) << full.Dump();
  EXPECT_EQ(term.exit_code(), 0);
  EXPECT_TRUE(term.CookedMode());
  EXPECT_EQ(term.TextAt(1, 18, 80), full.TextAt(1, 18, 80)) << "the closing banner, whole";
}

TEST_F(TerminalSetup, EachKeyThatLeavesEndsTheProgramFromTheSizeMessage) {
  for (const char* key : {"q", "\x1b", "\x03", "\x1bx"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    PtyTerminal term(70, 20);
    ASSERT_TRUE(Start(term));
    ASSERT_TRUE(term.WaitForTextAnywhere("ORVANTO needs a terminal of 80x25.")) << term.Dump();
    term.Send(key);
    ASSERT_TRUE(term.WaitForExit()) << term.Dump();
    EXPECT_EQ(term.exit_code(), 0);
    EXPECT_TRUE(term.CookedMode());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.cursor_column(), 1);
    EXPECT_EQ(term.cursor_row(), 6);
  }
}

// A listing changed but not saved is never lost to a way out of the size
// message: the key is refused and the message says why.
TEST_F(TerminalSetup, ASizeMessageOverAChangedListingKeepsTheProgram) {
  PtyTerminal term;
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(AtAreaList(term)) << term.Dump();
  term.Send("\x1b[B\r");
  ASSERT_TRUE(term.WaitForText("ZIP.ZIP", 2, 6)) << term.Dump();
  term.Send("\x1bOQ");  // F2: sorted, not saved
  ASSERT_TRUE(term.WaitForText("ARJ.EXE", 2, 6)) << term.Dump();
  term.Resize(70, 20);
  ASSERT_TRUE(term.WaitForText("A listing has changes: make it larger to save them.", 1, 5))
      << term.Dump();
  term.Send("q");
  ASSERT_TRUE(term.WaitFor([&] { return term.screen().bells() == 1; })) << term.Dump();
  EXPECT_FALSE(term.exited());
  term.Resize(80, 25);
  ASSERT_TRUE(term.WaitForText("ARJ.EXE", 2, 6)) << term.Dump();
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForTextAnywhere("Has Been Changed. Save?")) << term.Dump();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  EXPECT_EQ(host.ReadFile("C:\\UTIL\\SFFILES.BBS").find("ARJ.EXE"), 13u);
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
}

// A SIGTERM (a shutdown, a kill from cron) leaves the prompt on a fresh
// line below the screen, never over it.
TEST_F(TerminalSetup, ASigtermLeavesTheCursorOnAFreshLineBelowTheScreen) {
  struct Size {
    int columns, rows;
  } sizes[] = {{80, 25}, {80, 24}, {100, 30}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    PtyTerminal term(size.columns, size.rows);
    ASSERT_TRUE(Start(term));
    ASSERT_TRUE(AtAreaList(term)) << term.Dump();
    term.Signal(SIGTERM);
    ASSERT_TRUE(term.WaitForExit()) << term.Dump();
    EXPECT_TRUE(term.CookedMode());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.cursor_column(), 1);
    const int shown = size.rows >= 25 ? 25 : 24;
    // Below the screen's last row: on a terminal of just that many rows,
    // the screen scrolled up by the fresh line.
    const int scrolled = size.rows == shown ? 1 : 0;
    EXPECT_EQ(term.cursor_row(), shown + 1 - scrolled) << term.Dump();
    EXPECT_EQ(term.RowText(term.cursor_row()), std::string(size.columns, ' ')) << term.Dump();
    EXPECT_EQ(term.TextAt(26, 4 - scrolled, 29), "- Select An Area To Work On -") << term.Dump();
  }
}

// The rows below the closing banner take the terminal's own colours, the
// one right below it too.
TEST_F(TerminalSetup, EveryRowBelowTheClosingBannerIsInTheTerminalsColours) {
  PtyTerminal term;
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(AtAreaList(term)) << term.Dump();
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.TextAt(1, 20, 1), "╚");
  for (int row = 21; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(term.CellAt(column, row).bg, -1) << column << "," << row << "\n" << term.Dump();
  EXPECT_EQ(term.cursor_row(), 22);
}

// Once the screens end, what they could not work on is named below the
// closing banner: a drive nothing maps and an area F2 passed over; the
// banner no longer says the areas are in order.
TEST_F(TerminalSetup, AfterTheScreensTheUnmappedDrivesAndTheAreasF2PassedOverAreNamed) {
  host.MakeDir("C:\\ODD\\SFFILES.BBS\\");  // a directory where the listing should be
  host.WriteAreas({{"Uploads", "C:\\UP\\"},
                   {"Odd", "C:\\ODD\\"},
                   {"Removed disk", "D:\\FILES\\"},
                   {"More on D", "D:\\MORE\\"}});
  PtyTerminal term;
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  term.Send("\x1bOQ");  // F2
  ASSERT_TRUE(term.WaitFor([&] { return term.RowText(23).find("Area 1 of 4") != std::string::npos; }))
      << term.Dump();
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 1);
  EXPECT_TRUE(term.CookedMode());
  // Below the banner, on standard error, as the last thing written.
  const std::string& out = term.output();
  const std::string report =
      "orvanto: drive D: is mapped by neither ORVANTO_DRIVE_D nor a DOSBox mount (areas 3, 4)\r\n"
      "orvanto: area 2 skipped: C:\\ODD\\SFFILES.BBS is not a regular file\r\n";
  ASSERT_GE(out.size(), report.size());
  EXPECT_EQ(out.substr(out.size() - report.size()), report);
  EXPECT_LT(out.rfind("Goodbye!"), out.size() - report.size());
  EXPECT_EQ(term.cursor_row(), 25);
  const std::string banner = term.screen().Dump();
  EXPECT_EQ(banner.find("Your file areas are in order."), std::string::npos) << banner;
  EXPECT_NE(banner.find("Some file areas were left as they were: see below.  Goodbye!"),
            std::string::npos)
      << banner;
}

TEST_F(TerminalSetup, WithEveryAreaWithinReachTheScreensEndQuietly) {
  PtyTerminal term;
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(AtAreaList(term)) << term.Dump();
  term.Send("\x1bOQ");  // F2: both areas sorted
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
  EXPECT_NE(term.screen().Dump().find("Your file areas are in order.  Goodbye!"), std::string::npos);
  EXPECT_EQ(term.screen().Dump().find("orvanto:"), std::string::npos);
}

}  // namespace
