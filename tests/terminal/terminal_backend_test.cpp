// The terminal backend on a real pseudo-terminal: a child process runs it on
// the pty's slave side while the test reads the emulated screen.
#include "platform/terminal/terminal_backend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/text_screen.h"
#include "support/private_modes.h"
#include "support/pty_terminal.h"

namespace {

void PutText(int column, int row, const char* text, uint8_t attr) {
  for (int i = 0; text[i]; ++i)
    TextBuffer()[CellIndex(column + i, row)] = Cell{static_cast<uint8_t>(text[i]), attr};
}

// The child: draws a test picture, then shows the codes of every key read on
// row 2 until 'q' (which leaves the cursor at (1,12) and shuts down), 'b'
// rings the bell, 'c' crashes.
int EchoKeys() {
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  ResetConsole();
  TextBuffer().fill(Cell{' ', 0x07});
  PutText(10, 5, "HELLO", 0x1E);
  PutText(1, 25, "LAST", 0x8C);
  TextBuffer()[CellIndex(80, 25)] = Cell{219, 0x4F};  // the cell that could scroll the screen
  TextBuffer()[CellIndex(79, 25)] = Cell{3, 0x07};    // a heart
  std::string error;
  Backend* backend = StartTerminalBackend(0, 1, &error);
  if (!backend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  SetBackend(backend);
  PutText(1, 1, "READY", 0x07);
  GotoXY(40, 10);
  PresentScreen();
  int count = 0;
  for (;;) {
    PcKey key;
    while (!backend->TakeKey(&key)) backend->WaitForKey(-1);
    if (key.ch == 'q') {
      GotoXY(1, 12);
      PresentScreen();
      backend->Shutdown();
      return 0;
    }
    if (key.ch == 'b') backend->Bell();
    if (key.ch == 'c') raise(SIGSEGV);
    char line[40];
    std::snprintf(line, sizeof line, "KEY %d %d,%d S%d     ", ++count, key.ch, key.scan,
                  backend->ShiftState());
    PutText(1, 2, line, 0x07);
    PresentScreen();
  }
}

class TerminalBackendTest : public ::testing::Test {
 protected:
  void StartEcho(PtyTerminal& term) {
    ASSERT_TRUE(term.StartFunction(EchoKeys));
    ASSERT_TRUE(term.WaitForText("READY", 1, 1)) << term.Dump();
  }
};

TEST_F(TerminalBackendTest, DrawsTheBufferInRawModeAndGivesTheTerminalBack) {
  PtyTerminal term;
  StartEcho(term);
  EXPECT_FALSE(term.CookedMode());
  EXPECT_EQ(term.TextAt(10, 5, 5), "HELLO");
  EXPECT_EQ(term.CellAt(10, 5).fg, 14);
  EXPECT_EQ(term.CellAt(10, 5).bg, 1);
  EXPECT_TRUE(term.CellAt(1, 25).blink);
  EXPECT_EQ(term.CellAt(1, 25).fg, 12);
  EXPECT_EQ(term.TextAt(79, 25, 2), "♥█");
  EXPECT_EQ(term.TextAt(1, 1, 5), "READY") << "writing the last cell must not scroll\n"
                                           << term.Dump();
  EXPECT_EQ(term.cursor_column(), 40);
  EXPECT_EQ(term.cursor_row(), 10);

  term.Send("q");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
  EXPECT_TRUE(term.CookedMode());
  // The last frame stays; its cursor stood among what was drawn (row 25
  // holds LAST), so the prompt follows on a fresh line below it, the
  // screen scrolled up by that line.
  EXPECT_EQ(term.TextAt(10, 4, 5), "HELLO");
  EXPECT_EQ(term.TextAt(1, 24, 4), "LAST");
  EXPECT_EQ(term.cursor_row(), 25);
  EXPECT_EQ(term.cursor_column(), 1);
  EXPECT_EQ(term.RowText(25), std::string(80, ' '));
  EXPECT_TRUE(term.cursor_visible());
  // Autowrap and kitty keys are undone, attributes reset.
  const std::string& out = term.output();
  EXPECT_NE(out.find("\x1b[?7l"), std::string::npos);
  EXPECT_NE(out.rfind("\x1b[?7h"), std::string::npos);
  EXPECT_GT(out.rfind("\x1b[<u"), out.find("\x1b[>1u"));
  EXPECT_GT(out.rfind("\x1b[0m"), out.rfind("\x1b[?7h") - 20);
  EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
}

// xterm's own settings are given back as they were found: metaSendsEscape
// (1036) set by the user stays set, one left unset stays unset, and so do
// autowrap and the cursor.
TEST_F(TerminalBackendTest, XtermsModesAreSavedAndRestoredAsTheyWere) {
  for (bool meta_sends_escape : {true, false}) {
    SCOPED_TRACE(meta_sends_escape);
    PtyTerminal term;
    StartEcho(term);
    term.Send("q");
    ASSERT_TRUE(term.WaitForExit()) << term.Dump();
    PrivateModes modes({{1036, meta_sends_escape}, {7, true}, {25, true}});
    modes.Replay(term.output());
    EXPECT_EQ(modes.Set(1036), meta_sends_escape);
    EXPECT_TRUE(modes.Set(7));
    EXPECT_TRUE(modes.Set(25));
    EXPECT_FALSE(modes.Set(1000));
    EXPECT_FALSE(modes.Set(1006));
    EXPECT_EQ(term.output().find("\x1b[?1036l"), std::string::npos);
    // Set while the program runs: ALT arrives as an ESC prefix.
    EXPECT_NE(term.output().find("\x1b[?1036h"), std::string::npos);
  }
}

// A terminal without xterm's save of its modes (GNU screen, tmux, the
// Linux console, a VT100) never gets metaSendsEscape, which could not be
// given back as it was.
TEST_F(TerminalBackendTest, TerminalsWithoutTheSaveOfModesAreNotGivenMetaSendsEscape) {
  for (const char* type : {"TERM=screen", "TERM=tmux-256color", "TERM=linux", "TERM=vt100"}) {
    SCOPED_TRACE(type);
    PtyTerminal term;
    ASSERT_TRUE(term.StartFunction(EchoKeys, {type}));
    ASSERT_TRUE(term.WaitForText("READY", 1, 1)) << term.Dump();
    term.Send("q");
    ASSERT_TRUE(term.WaitForExit()) << term.Dump();
    EXPECT_EQ(term.output().find("1036"), std::string::npos);
    PrivateModes modes({{7, true}, {25, true}});
    modes.Replay(term.output());
    EXPECT_TRUE(modes.Set(7));
    EXPECT_TRUE(modes.Set(25));
  }
}

TEST_F(TerminalBackendTest, DecodesKeysTypedIntoTheTerminal) {
  PtyTerminal term;
  StartEcho(term);
  struct Case {
    const char* bytes;
    const char* shown;
  } cases[] = {
      {"\x1bOQ", "KEY 1 0,60"},                               // F2
      {"\x1bx", "KEY 2 0,45"},                                // ALT-X as an ESC prefix
      {"\x1b", "KEY 3 27,0"},                                 // a lone ESC, after the timeout
      {"\x03", "KEY 4 3,0"},                                  // Ctrl-C is a key, not a signal
      {"\x13", "KEY 5 19,0"},                                 // Ctrl-S, no flow control
      {"\r", "KEY 6 13,0"},                                   // Enter stays CR
      {"\x7f", "KEY 7 8,0"},                                  // DEL is BACKSPACE
      {"\x1b[1;5A", "KEY 8 0,141"},                           // Ctrl-Up
      {"é", "KEY 9 130,0"},         {"\x1a", "KEY 10 26,0"},  // Ctrl-Z does not suspend
  };
  for (const Case& c : cases) {
    term.Send(c.bytes);
    ASSERT_TRUE(term.WaitForText(c.shown, 1, 2)) << c.shown << "\n" << term.Dump();
  }
  term.Send("b");
  EXPECT_TRUE(term.WaitFor([&] { return term.screen().bells() == 1; })) << term.Dump();
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.exit_code(), 0);
}

TEST_F(TerminalBackendTest, ShiftStateShowsOnlyWhatTheTerminalReported) {
  PtyTerminal term;
  StartEcho(term);
  struct Case {
    const char* bytes;
    const char* shown;
  } cases[] = {
      {"\x1b[1;5A", "KEY 1 0,141 S4 "},       // Ctrl, proved by the sequence
      {"\x1b[1;2B", "KEY 2 0,80 S2 "},        // Shift
      {"A", "KEY 3 65,0 S0 "},                // Shift or Caps Lock: not claimed
      {"\x1b[120;195u", "KEY 4 0,45 S104 "},  // kitty: Alt, Caps Lock, Num Lock
      {"a", "KEY 5 97,0 S96 "},               // the lamps as kitty last reported them
  };
  for (const Case& c : cases) {
    term.Send(c.bytes);
    ASSERT_TRUE(term.WaitForText(c.shown, 1, 2)) << c.shown << "\n" << term.Dump();
  }
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
}

TEST_F(TerminalBackendTest, EverySignalWayOutRestoresTheTerminal) {
  struct Case {
    int sig;
    int exit_code;  // -1: ended by the signal itself
    int exit_signal;
  } cases[] = {
      {SIGINT, 128 + SIGINT, 0},   {SIGTERM, 128 + SIGTERM, 0}, {SIGHUP, 128 + SIGHUP, 0},
      {SIGQUIT, 128 + SIGQUIT, 0}, {SIGSEGV, -1, SIGSEGV},      {SIGABRT, -1, SIGABRT},
      {SIGBUS, -1, SIGBUS},
  };
  for (const Case& c : cases) {
    PtyTerminal term;
    StartEcho(term);
    ASSERT_FALSE(term.CookedMode());
    term.Signal(c.sig);
    ASSERT_TRUE(term.WaitForExit()) << strsignal(c.sig);
    EXPECT_EQ(term.exit_code(), c.exit_code) << strsignal(c.sig);
    EXPECT_EQ(term.exit_signal(), c.exit_signal) << strsignal(c.sig);
    EXPECT_TRUE(term.CookedMode()) << strsignal(c.sig);
    EXPECT_TRUE(term.cursor_visible()) << strsignal(c.sig);
    // The shell's prompt comes on a fresh line below the screen, never
    // over it.
    EXPECT_EQ(term.cursor_row(), 25) << strsignal(c.sig);
    EXPECT_EQ(term.cursor_column(), 1) << strsignal(c.sig);
    EXPECT_EQ(term.RowText(25), std::string(80, ' ')) << strsignal(c.sig);
    EXPECT_EQ(term.TextAt(10, 4, 5), "HELLO") << strsignal(c.sig);
  }
}

TEST_F(TerminalBackendTest, ACrashRestoresTheTerminalAndStillCrashes) {
  PtyTerminal term;
  StartEcho(term);
  term.Send("c");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_signal(), SIGSEGV);
  EXPECT_TRUE(term.CookedMode());
}

TEST_F(TerminalBackendTest, SuspendRestoresAndContinueRedrawsEverything) {
  PtyTerminal term;
  StartEcho(term);
  size_t mark = term.output().size();
  term.Signal(SIGTSTP);
  // Given back (autowrap on again), then taken again and redrawn in full.
  ASSERT_TRUE(term.WaitFor([&] {
    const size_t back = term.output().find("\x1b[?7h", mark);
    return back != std::string::npos &&
           term.output().find("HELLO", term.output().find("\x1b[2J", back)) != std::string::npos;
  })) << term.Dump();
  EXPECT_FALSE(term.CookedMode());

  mark = term.output().size();
  term.Signal(SIGCONT);
  ASSERT_TRUE(term.WaitFor([&] {
    return term.output().find("HELLO", term.output().find("\x1b[2J", mark)) != std::string::npos;
  })) << term.Dump();
  term.Send("\x1bOP");
  EXPECT_TRUE(term.WaitForText("KEY 1 0,59", 1, 2)) << term.Dump();
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_TRUE(term.CookedMode());
}

TEST_F(TerminalBackendTest, ATerminalTooSmallShowsAMessageUntilItIsLargeEnough) {
  PtyTerminal term(70, 20);
  ASSERT_TRUE(term.StartFunction(EchoKeys));
  ASSERT_TRUE(term.WaitForText("ORVANTO needs a terminal of 80x25.", 1, 1)) << term.Dump();
  EXPECT_EQ(term.TextAt(1, 2, 18), "This one is 70x20.");
  term.Resize(120, 40);
  ASSERT_TRUE(term.WaitForText("READY", 1, 1)) << term.Dump();
  EXPECT_EQ(term.TextAt(10, 5, 5), "HELLO");
  EXPECT_EQ(term.TextAt(81, 1, 10), "          ") << "nothing beyond the 80 columns";
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_TRUE(term.CookedMode());
}

TEST_F(TerminalBackendTest, KeysTypedWhileTooSmallAreDiscardedWithABell) {
  PtyTerminal term(70, 20);
  ASSERT_TRUE(term.StartFunction(EchoKeys));
  ASSERT_TRUE(term.WaitForText("ORVANTO needs a terminal of 80x25.", 1, 1)) << term.Dump();
  // x, F2 and Down would be counted on row 2.
  const char* keys[] = {"x", "\x1bOQ", "\x1b[B"};
  int bells = 0;
  for (const char* key : keys) {
    term.Send(key);
    ASSERT_TRUE(term.WaitFor([&] { return term.screen().bells() == bells + 1; })) << key;
    ++bells;
  }
  EXPECT_FALSE(term.exited());
  term.Resize(80, 25);
  ASSERT_TRUE(term.WaitForText("READY", 1, 1)) << term.Dump();
  EXPECT_EQ(term.TextAt(1, 2, 3), "   ") << term.Dump();
  term.Send("a");
  ASSERT_TRUE(term.WaitForText("KEY 1 97,0", 1, 2)) << "the first key counted\n" << term.Dump();
  EXPECT_EQ(term.screen().bells(), bells);
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.exit_code(), 0);
}

// The keys a newcomer tries first end the program from the size message,
// the terminal given back and the prompt on a fresh line below it.
TEST_F(TerminalBackendTest, TheKeysThatLeaveEndTheProgramFromTheSizeMessage) {
  const char* keys[] = {"\x1b", "q", "Q", "\x03", "\x1bx"};
  for (const char* key : keys) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    PtyTerminal term(70, 20);
    ASSERT_TRUE(term.StartFunction(EchoKeys));
    ASSERT_TRUE(term.WaitForText("ORVANTO needs a terminal of 80x25.", 1, 1)) << term.Dump();
    EXPECT_EQ(term.TextAt(1, 5, 30), "ESC, Q or CTRL-C ends ORVANTO.");
    term.Send(key);
    ASSERT_TRUE(term.WaitForExit()) << term.Dump();
    EXPECT_EQ(term.exit_code(), 0);
    EXPECT_TRUE(term.CookedMode());
    EXPECT_EQ(term.cursor_row(), 6);
    EXPECT_EQ(term.cursor_column(), 1);
    EXPECT_EQ(term.screen().bells(), 0);
  }
}

// Exactly 24 rows (a default xterm, or tmux's pane with its status line)
// show the screen without its bottom row; everything else stands where it
// stands on 25.
TEST_F(TerminalBackendTest, ATerminalOf24RowsShowsTheScreenWithoutItsBottomRow) {
  PtyTerminal term(80, 24);
  StartEcho(term);
  EXPECT_EQ(term.TextAt(10, 5, 5), "HELLO");
  EXPECT_EQ(term.RowText(24), std::string(80, ' ')) << term.Dump();
  EXPECT_EQ(term.cursor_row(), 10);
  term.Send("\x1bOQ");
  ASSERT_TRUE(term.WaitForText("KEY 1 0,60", 1, 2)) << term.Dump();
  // Nothing of row 25 has come: the screen never scrolled.
  EXPECT_EQ(term.TextAt(1, 1, 5), "READY");
  // Grown to 25 rows, the bottom row is there too.
  term.Resize(80, 25);
  ASSERT_TRUE(term.WaitForText("LAST", 1, 25)) << term.Dump();
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.exit_code(), 0);
  EXPECT_TRUE(term.CookedMode());
}

TEST_F(TerminalBackendTest, NothingIsDrawnBeforeTheFirstFrame) {
  PtyTerminal term;
  StartEcho(term);
  // The child's first frame already holds READY: no earlier frame without
  // it, and the screen is cleared once, with that frame.
  const std::string& out = term.output();
  const size_t clear = out.find("\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(out.find("\x1b[2J", clear + 1), std::string::npos);
  EXPECT_EQ(out.find("HELLO"), out.rfind("HELLO"));
  EXPECT_LT(out.find("READY"), out.find("HELLO"));
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
}

TEST_F(TerminalBackendTest, WithoutAUtf8LocaleGlyphsAreAsciiAndMetaIsAlt) {
  PtyTerminal term;
  ASSERT_TRUE(term.StartFunction(EchoKeys, {"LC_ALL=C"}));
  ASSERT_TRUE(term.WaitForText("READY", 1, 1)) << term.Dump();
  EXPECT_EQ(term.TextAt(79, 25, 2), "*#");
  EXPECT_EQ(std::count_if(term.output().begin(), term.output().end(),
                          [](char b) { return (b & 0x80) != 0; }),
            0);
  term.Send("\xF8");  // x with the meta bit
  EXPECT_TRUE(term.WaitForText("KEY 1 0,45", 1, 2)) << term.Dump();
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
}

namespace {

void Marker(int) {}

// Sets what the program found before it took the terminal, takes it,
// gives it back, and answers 0 when every signal's action is as it found
// it again.
int HandlersComeBack() {
  struct sigaction ignore = {}, marker = {};
  ignore.sa_handler = SIG_IGN;
  marker.sa_handler = Marker;
  marker.sa_flags = SA_RESTART;
  sigaction(SIGINT, &ignore, nullptr);
  sigaction(SIGWINCH, &marker, nullptr);
  sigaction(SIGSEGV, &marker, nullptr);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
                         SIGFPE, SIGILL,  SIGABRT, SIGTSTP, SIGCONT, SIGWINCH};
  struct sigaction before[std::size(signals)];
  for (std::size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], nullptr, &before[i]);
  std::string error;
  Backend* backend = StartTerminalBackend(0, 1, &error);
  if (!backend) return 3;
  struct sigaction taken;
  sigaction(SIGWINCH, nullptr, &taken);
  if (taken.sa_handler == Marker) return 4;  // the program's own handler is not in place
  backend->Shutdown();
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    struct sigaction now;
    sigaction(signals[i], nullptr, &now);
    // The C library marks each action it sets with its restorer; the rest counts.
    const int flags = SA_RESTART | SA_RESETHAND | SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    if (now.sa_handler != before[i].sa_handler || (now.sa_flags & flags) != (before[i].sa_flags & flags))
      return 10 + signals[i];
  }
  return 0;
}

}  // namespace

// What the handlers replaced is what the program leaves behind.
TEST(TerminalBackend, TheHandlersFoundAreGivenBackOnShutdown) {
  PtyTerminal term;
  ASSERT_TRUE(term.StartFunction(HandlersComeBack));
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
}

TEST(TerminalBackend, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string error;
  EXPECT_EQ(StartTerminalBackend(fds[0], fds[1], &error), nullptr);
  EXPECT_EQ(error, "standard input is not a terminal");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
