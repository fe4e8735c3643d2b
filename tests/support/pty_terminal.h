// A program run in a pseudo-terminal whose output feeds an emulated terminal
// (libvterm), for tests of the real binary and of the terminal backend.
//
// How to use it:
//
//   PtyTerminal term;                                 // 80x25; or term(120, 40)
//   ASSERT_TRUE(term.Start(ORVANTO_BINARY, {}, host_dir, {"ORVANTO_DRIVE_C=/tmp/c"}));
//   ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
//   term.Send("\x1bOQ");                              // F2; "\x1bx" is ALT-X
//   ASSERT_TRUE(term.WaitForExit()) << term.Dump();
//   EXPECT_EQ(term.exit_code(), 0);
//   EXPECT_TRUE(term.CookedMode());                   // the terminal was given back
//   EXPECT_EQ(term.cursor_row(), 22);                 // what remains on screen
//
// StartFunction runs a function of the test binary in a forked child instead
// (the backend alone); Resize changes the pty's size and sends SIGWINCH;
// output() holds every byte the program wrote, for checks on the stream.
//
// Positions are (column, row) from 1, as on the PC screen. Every wait takes a
// deadline and returns false when it passes, so a test never hangs; print
// Dump() on failure to see the screen. The child gets TERM=xterm-256color and
// a UTF-8 locale (LC_ALL=C.UTF-8) unless the extra environment says otherwise.
// The destructor kills a child still running.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/emulated_screen.h"

class PtyTerminal {
 public:
  static constexpr int kDefaultTimeoutMs = 5000;

  explicit PtyTerminal(int columns = 80, int rows = 25);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts program with args (argv[0] is the program) in working_directory
  // (empty: the test's own), with extra "NAME=value" environment entries.
  bool Start(const std::string& program, const std::vector<std::string>& args = {},
             const std::string& working_directory = "",
             const std::vector<std::string>& environment = {});
  // Runs body in a forked child whose standard input, output and error are
  // the pty; its result is the exit code. For testing the backend alone.
  bool StartFunction(const std::function<int()>& body,
                     const std::vector<std::string>& environment = {});

  // Sends raw bytes as typed keys.
  void Send(std::string_view bytes);
  // Changes the pty's size (the child gets SIGWINCH) and the emulator's.
  void Resize(int columns, int rows);
  void Signal(int sig);

  // Waits until the text (UTF-8) stands at (column, row), anywhere on the
  // screen, or until a condition of the caller's holds.
  bool WaitForText(std::string_view text, int column, int row, int timeout_ms = kDefaultTimeoutMs);
  bool WaitForTextAnywhere(std::string_view text, int timeout_ms = kDefaultTimeoutMs);
  bool WaitFor(const std::function<bool()>& condition, int timeout_ms = kDefaultTimeoutMs);
  // Waits for the child to end and reads all it wrote.
  bool WaitForExit(int timeout_ms = kDefaultTimeoutMs);

  bool exited() const { return exited_; }
  // The child's process id (for reading its figures from /proc).
  pid_t pid() const { return pid_; }
  // The exit code, or -1 when the child was ended by a signal.
  int exit_code() const;
  // The signal that ended the child, or 0.
  int exit_signal() const;
  // True when the pty is in cooked mode again (ICANON and ECHO set).
  bool CookedMode() const;

  // The screen as the program left it.
  const EmulatedScreen& screen() const { return screen_; }
  EmulatedCell CellAt(int column, int row) const { return screen_.CellAt(column, row); }
  std::string RowText(int row) const { return screen_.RowText(row); }
  // length characters from (column, row), as UTF-8.
  std::string TextAt(int column, int row, int length) const;
  int cursor_column() const { return screen_.cursor_column(); }
  int cursor_row() const { return screen_.cursor_row(); }
  bool cursor_visible() const { return screen_.cursor_visible(); }
  // Every byte the program wrote, in order.
  const std::string& output() const { return output_; }
  std::string Dump() const;

 private:
  bool Fork(const std::function<void()>& in_child);
  // Reads what the child wrote, waiting up to timeout_ms for the first byte.
  void Pump(int timeout_ms);
  void Reap();

  EmulatedScreen screen_;
  int columns_, rows_;
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string output_;
};
