// The real binary in a real (emulated) terminal, as an operator meets it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include "platform/sanitizer.h"
#include "support/host_builder.h"
#include "support/pty_terminal.h"

namespace {

// Cells outside the 80x25 screen that are not as the terminal had them
// (the first few, and how many).
std::string DrawnOutsideTheScreen(const PtyTerminal& term) {
  std::string out;
  int found = 0;
  const EmulatedScreen& screen = term.screen();
  for (int row = 1; row <= screen.rows(); ++row)
    for (int column = 1; column <= screen.columns(); ++column) {
      if (column <= 80 && row <= 25) continue;
      const EmulatedCell cell = term.CellAt(column, row);
      if ((cell.code_point != U' ' || cell.bg != -1) && found++ < 5)
        out += "(" + std::to_string(column) + "," + std::to_string(row) + ") bg " +
               std::to_string(cell.bg) + "\n";
    }
  return found > 0 ? out + std::to_string(found) + " cells" : "";
}

// The background of every cell of the 80x25 screen, row by row.
std::string Backgrounds(const PtyTerminal& term) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const int bg = term.CellAt(column, row).bg;
      out += bg < 0 ? '-' : static_cast<char>('0' + bg);
    }
    out += '\n';
  }
  return out;
}

// The full path of a program found on PATH, or "".
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return "";
}

class ProgramInTerminal : public ::testing::Test {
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
  bool Start(PtyTerminal& term, const std::vector<std::string>& args = {}) {
    return term.Start(ORVANTO_BINARY, args, host.root(), {"ORVANTO_DRIVE_C=" + drive});
  }

  HostBuilder host;
  std::string drive;
};

TEST_F(ProgramInTerminal, MainScreenAndAreaListAsTheOperatorSeesThem) {
  PtyTerminal term;
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  ASSERT_TRUE(term.WaitFor([&] {
    return term.RowText(23).find("Area 1 of 2") != std::string::npos;
  })) << term.Dump();
  EXPECT_EQ(term.TextAt(32, 1, 17), "╡ ORVANTO v1.01 ╞");
  EXPECT_EQ(term.TextAt(1, 1, 3), "╒══");
  EXPECT_EQ(term.TextAt(2, 6, 23), "File Area # 1:  Uploads");
  EmulatedCell title = term.CellAt(40, 1), bar = term.CellAt(2, 6), line = term.CellAt(2, 7);
  EXPECT_EQ(title.fg, 0);
  EXPECT_EQ(title.bg, 7);
  EXPECT_EQ(bar.fg, 11);
  EXPECT_EQ(bar.bg, 1);
  EXPECT_EQ(line.fg, 3);
  EXPECT_EQ(line.bg, 0);
  int caps = term.CellAt(8, 3).fg;
  EXPECT_TRUE(caps == 4 || caps == 8) << caps;  // Red or DarkGray: the lamp
  EXPECT_FALSE(term.cursor_visible());

  term.Send("\x1b[B");  // Down
  ASSERT_TRUE(term.WaitFor([&] { return term.CellAt(2, 7).bg == 1; })) << term.Dump();
  EXPECT_EQ(term.CellAt(2, 6).bg, 0);
  EXPECT_TRUE(term.WaitFor([&] {
    return term.RowText(23).find("Area 2 of 2 - C:\\UTIL\\") != std::string::npos;
  })) << term.Dump();

  term.Send("\x1bx");  // ALT-X
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
  EXPECT_TRUE(term.CookedMode());
  EXPECT_EQ(term.cursor_row(), 22);
  EXPECT_TRUE(term.cursor_visible());
  // The rows below the closing screen are the terminal's own again.
  for (int row = 22; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(term.CellAt(column, row).bg, -1) << column << "," << row << "\n" << term.Dump();
}

// Linked as the distribution links, the program takes the tools that work
// by LD_PRELOAD: under faketime its screens show the faked day.
TEST_F(ProgramInTerminal, UnderFaketimeTheMainScreenShowsTheFakedDate) {
  const std::string faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  if (access(faketime.c_str(), R_OK) != 0) GTEST_SKIP() << "libfaketime is not installed";
  if (kBuiltWithSanitizer) GTEST_SKIP() << "a sanitizer's runtime takes no library preloaded before it";
  PtyTerminal term;
  ASSERT_TRUE(term.Start(ORVANTO_BINARY, {}, host.root(),
                         {"ORVANTO_DRIVE_C=" + drive, "LD_PRELOAD=" + faketime,
                          "FAKETIME=@2031-05-17 12:00:00", "TZ=UTC"}));
  ASSERT_TRUE(term.WaitFor([&] {
    return term.RowText(25).find("Sat. May 17th, 2031") != std::string::npos;
  })) << term.Dump();
  term.Send("\x1bx");  // ALT-X
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
}

TEST_F(ProgramInTerminal, SortingAnAreaAndSavingIt) {
  PtyTerminal term;
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(term.WaitForText("File Area # 2:  Utilities", 2, 7)) << term.Dump();
  term.Send("\x1b[B\r");  // Down, ENTER
  ASSERT_TRUE(term.WaitForText("- Select A File To Work On -", 27, 4)) << term.Dump();
  ASSERT_TRUE(term.WaitForText("ZIP.ZIP", 2, 6)) << term.Dump();
  term.Send("\x1bOQ");  // F2
  ASSERT_TRUE(term.WaitForText("ARJ.EXE", 2, 6)) << term.Dump();
  term.Send("\x1b");  // ESC, alone
  ASSERT_TRUE(term.WaitForTextAnywhere("Has Been Changed. Save?")) << term.Dump();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  EXPECT_EQ(host.ReadFile("C:\\UTIL\\SFFILES.BBS"),
            "Banner line\r\n" + EntryLine("ARJ.EXE", 1000, "02-02-96", "first by name") + "\r\n" +
                EntryLine("ZIP.ZIP", 2000, "01-01-96", "last by name") + "\r\n");
  EXPECT_TRUE(host.Exists("C:\\UTIL\\SFFILES.BAK"));
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
  EXPECT_TRUE(term.CookedMode());
}

TEST_F(ProgramInTerminal, ALargerTerminalShowsTheScreenAtItsTopLeft) {
  PtyTerminal term(120, 40);
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  EXPECT_EQ(term.TextAt(2, 6, 23), "File Area # 1:  Uploads");
  EXPECT_EQ(term.TextAt(81, 1, 10), std::string(10, ' '));
  ASSERT_TRUE(term.WaitFor([&] {
    return term.RowText(23).find("Area 1 of 2") != std::string::npos;
  })) << term.Dump();
  EXPECT_EQ(DrawnOutsideTheScreen(term), "");
  term.Send("\x1b[B\r");  // Down, ENTER: the list window
  ASSERT_TRUE(term.WaitForText("ZIP.ZIP", 2, 6)) << term.Dump();
  EXPECT_EQ(DrawnOutsideTheScreen(term), "");
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
  EXPECT_EQ(DrawnOutsideTheScreen(term), "");
}

TEST_F(ProgramInTerminal, ATerminalTypeThatCannotPlaceTheCursorIsRefusedUntouched) {
  struct Case {
    const char* environment;
    const char* message;
  } cases[] = {
      {"TERM=dumb", "TERM=dumb cannot place the cursor; the screens need a terminal that can"},
      {"TERM", "TERM is not set; the screens need the terminal's type (xterm, screen, linux, ...)"},
      {"TERM=no-such-terminal",
       "TERM=no-such-terminal is a terminal type the terminfo database does not know"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    PtyTerminal term;
    ASSERT_TRUE(term.Start(ORVANTO_BINARY, {}, host.root(),
                           {"ORVANTO_DRIVE_C=" + drive, c.environment}));
    ASSERT_TRUE(term.WaitForExit()) << term.Dump();
    EXPECT_EQ(term.exit_code(), 1);
    // One line, and not a byte sent to the terminal before it.
    EXPECT_EQ(term.output(), std::string("orvanto: ") + c.message + "\r\n");
    EXPECT_TRUE(term.CookedMode());
  }
}

// GNU screen as it comes has no background-colour erase: every bar must
// still be whole, cell for cell as on a terminal that has it.
TEST_F(ProgramInTerminal, UnderGnuScreenTheBarsAreWhole) {
  const std::string screen = OnPath("screen");
  if (screen.empty()) GTEST_SKIP() << "GNU screen is not installed";
  PtyTerminal direct;
  ASSERT_TRUE(Start(direct));
  ASSERT_TRUE(direct.WaitFor([&] {
    return direct.RowText(23).find("Area 1 of 2") != std::string::npos;
  })) << direct.Dump();
  const std::string want = Backgrounds(direct);
  direct.Send("\x1bx");
  ASSERT_TRUE(direct.WaitForExit()) << direct.Dump();

  // Its own socket folder, and no configuration file but its defaults;
  // -ln: no login record, whose failure would be shown on the last row.
  const std::string sockets = host.root() + "/screen-sockets";
  ASSERT_EQ(mkdir(sockets.c_str(), 0700), 0);
  PtyTerminal term;
  ASSERT_TRUE(term.Start(screen, {"-ln", "-c", "/dev/null", ORVANTO_BINARY}, host.root(),
                         {"ORVANTO_DRIVE_C=" + drive, "SCREENDIR=" + sockets,
                          "SYSSCREENRC=/dev/null", "HOME=" + host.root()}));
  ASSERT_TRUE(term.WaitFor([&] {
    return term.RowText(23).find("Area 1 of 2") != std::string::npos;
  })) << term.Dump();
  EXPECT_TRUE(term.WaitFor([&] { return Backgrounds(term) == want; }))
      << "want\n" << want << "got\n" << Backgrounds(term);
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
}

TEST_F(ProgramInTerminal, ASmallTerminalIsAskedToGrowThenGetsTheScreen) {
  PtyTerminal term(70, 20);
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(term.WaitForTextAnywhere("ORVANTO needs a terminal of 80x25.")) << term.Dump();
  term.Resize(80, 25);
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
  EXPECT_TRUE(term.CookedMode());
}

TEST_F(ProgramInTerminal, KeysTypedWhileTheTerminalIsTooSmallDoNothing) {
  PtyTerminal term(70, 20);
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(term.WaitForTextAnywhere("ORVANTO needs a terminal of 80x25.")) << term.Dump();
  term.Send("\x1bOQ");  // F2, which would sort every area
  ASSERT_TRUE(term.WaitFor([&] { return term.screen().bells() == 1; })) << term.Dump();
  term.Send("\x1b[B\r");  // Down and ENTER, which would open area 2
  ASSERT_TRUE(term.WaitFor([&] { return term.screen().bells() == 2; })) << term.Dump();
  EXPECT_FALSE(term.exited());
  term.Resize(80, 25);
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  EXPECT_EQ(term.CellAt(2, 6).bg, 1) << "the bar still on the first area\n" << term.Dump();
  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
}

TEST_F(ProgramInTerminal, ARunTimeStopReportsBelowTheScreenAndGivesTheTerminalBack) {
  host.WriteNode("", "", 255);
  PtyTerminal term;
  ASSERT_TRUE(Start(term));
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 100);
  EXPECT_TRUE(term.CookedMode());
  // Nothing was drawn yet: the report stands on the first row of the
  // cleared terminal, and the shell prompt follows on a fresh line below it.
  EXPECT_EQ(term.RowText(1).rfind("Runtime error 100: cannot read sfnode.dat (", 0), 0u)
      << term.Dump();
  EXPECT_EQ(term.cursor_row(), 2);
  EXPECT_EQ(term.cursor_column(), 1);
}

TEST_F(ProgramInTerminal, TheMouseIsAskedForAtStartAndGivenBackOnEveryWayOut) {
  constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
  constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
  enum class WayOut { kAltX, kSigterm, kRunTimeStop, kMouseLeftToTheTerminal };
  // The run-time stop comes last: it breaks the node record.
  for (WayOut way : {WayOut::kAltX, WayOut::kSigterm, WayOut::kMouseLeftToTheTerminal,
                     WayOut::kRunTimeStop}) {
    SCOPED_TRACE(static_cast<int>(way));
    if (way == WayOut::kRunTimeStop) host.WriteNode("", "", 255);
    PtyTerminal term;
    std::vector<std::string> environment = {"ORVANTO_DRIVE_C=" + drive};
    if (way == WayOut::kMouseLeftToTheTerminal) environment.push_back("ORVANTO_MOUSE=0");
    ASSERT_TRUE(term.Start(ORVANTO_BINARY, {}, host.root(), environment));
    if (way != WayOut::kRunTimeStop) {
      ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
      if (way == WayOut::kSigterm)
        term.Signal(SIGTERM);
      else
        term.Send("\x1bx");
    }
    ASSERT_TRUE(term.WaitForExit()) << term.Dump();
    EXPECT_TRUE(term.CookedMode());
    const std::string& out = term.output();
    const std::size_t on = out.find(kMouseOn), off = out.rfind(kMouseOff);
    if (way == WayOut::kMouseLeftToTheTerminal) {
      EXPECT_EQ(out.find("\x1b[?1000"), std::string::npos);
      EXPECT_EQ(out.find("\x1b[?1006"), std::string::npos);
      continue;
    }
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(off, std::string::npos);
    EXPECT_GT(off, on);
    EXPECT_EQ(out.find(kMouseOn, on + 1), std::string::npos);  // asked for once
  }
}

}  // namespace
