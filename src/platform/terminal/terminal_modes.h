// The terminal as the program leaves and finds it: the raw mode entered
// and left (the modes a terminal saves saved and restored, the mouse asked
// for and given back), and the signal handlers that give the terminal back
// on every way out, all set in one place. What the handlers need is kept
// here, where a handler may read it.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>

// The terminal as the signal handlers see it. Set before the handlers are
// installed; afterwards only raw_active and the cursor slot change.
struct TerminalState {
  int in_fd = -1, out_fd = -1;
  termios cooked{}, raw{};
  int wake_read = -1, wake_write = -1;
  volatile sig_atomic_t raw_active = 0;
  bool mouse = false;        // the mouse modes are asked for
  bool saves_modes = false;  // the terminal saves and restores private modes
  // Where the shell goes on once the terminal is given back, as the bytes
  // that take the cursor there: a fresh line below what the last frame
  // drew (its black rows erased to the terminal's own colours first), or
  // the frame's own cursor where that stands below it; two slots so a
  // handler never reads one being written.
  char cursor_bytes[2][48] = {{0}, {0}};
  volatile sig_atomic_t cursor_slot = 0;
  struct sigaction saved[32];
};
extern TerminalState g_terminal;

// Writes all the bytes, through interruptions and a full terminal; gives up
// when the terminal is gone. Async-signal-safe.
void WriteToTerminal(int fd, const char* bytes, size_t n);

// The way in and out of raw mode, each in one write. Async-signal-safe.
void EnterRawMode();
void LeaveRawMode();

// The handlers of the signals that end, stop, continue or resize the
// program, each set in one call that keeps what it replaces; and what they
// replaced put back.
void InstallAllHandlers();
void RemoveAllHandlers();
// The handled signals that may arrive while the terminal is given back.
sigset_t HandledSignals();

// The raw mode made from the terminal's settings as found.
termios RawFrom(const termios& cooked);
