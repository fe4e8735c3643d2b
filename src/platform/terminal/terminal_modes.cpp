#include "platform/terminal/terminal_modes.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TerminalState g_terminal;

namespace {

// Sent on entering raw mode: kitty's disambiguated keys (pushed, so the pop
// below restores the shell's flags), autowrap off so the last cell of the
// screen never scrolls it. A terminal that saves its private modes has them
// saved first and gets xterm's Alt as an ESC prefix (metaSendsEscape) too;
// on leaving they are restored as they were found, after the resets below,
// which stand for the restore where there is none.
constexpr char kEnterBytes[] = "\x1b[>1u\x1b[?7l";
constexpr char kSaveModes[] = "\x1b[?7;25;1036s";
constexpr char kSaveMouseModes[] = "\x1b[?1000;1006s";
constexpr char kMetaSendsEscape[] = "\x1b[?1036h";
// Sent on leaving: CAN first, so that a sequence cut by a signal in the
// middle of a frame cannot swallow what follows; then everything undone,
// the colours too, before the cursor goes below what was drawn.
constexpr char kLeaveBytes[] = "\x18\x1b[0m\x1b[<u\x1b[?7h\x1b[?25h";
constexpr char kRestoreModes[] = "\x1b[?7;25;1036r";
constexpr char kRestoreMouseModes[] = "\x1b[?1000;1006r";
// xterm's mouse: button presses and releases and the wheel (1000), reported
// in the SGR form (1006). Asked for with the other modes unless
// ORVANTO_MOUSE=0 leaves the mouse to the terminal, and undone with them.
constexpr char kMouseOnBytes[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOffBytes[] = "\x1b[?1006l\x1b[?1000l";

constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};


}  // namespace

void WriteToTerminal(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, bytes, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal is gone; nothing more to show
    }
    bytes += w;
    n -= static_cast<size_t>(w);
  }
}

namespace {

size_t Length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The bytes of entering or leaving raw mode, gathered to go out in one
// write; plain copies only, so that a signal handler may gather them.
class ModeBytes {
 public:
  template <size_t N>
  void Add(const char (&bytes)[N]) {
    Add(bytes, N - 1);
  }
  void Add(const char* bytes, size_t n) {
    for (size_t k = 0; k < n && used_ < sizeof bytes_; ++k) bytes_[used_++] = bytes[k];
  }
  void Send() const { WriteToTerminal(g_terminal.out_fd, bytes_, used_); }

 private:
  char bytes_[192];
  size_t used_ = 0;
};

}  // namespace

// Async-signal-safe: only write() and tcsetattr().
void LeaveRawMode() {
  if (!g_terminal.raw_active) return;
  g_terminal.raw_active = 0;
  ModeBytes bytes;
  bytes.Add(kLeaveBytes);
  if (g_terminal.mouse) bytes.Add(kMouseOffBytes);
  if (g_terminal.saves_modes) {
    bytes.Add(kRestoreModes);
    if (g_terminal.mouse) bytes.Add(kRestoreMouseModes);
  }
  const char* cursor = g_terminal.cursor_bytes[g_terminal.cursor_slot];
  bytes.Add(cursor, Length(cursor));
  bytes.Send();
  tcsetattr(g_terminal.in_fd, TCSADRAIN, &g_terminal.cooked);
}

void EnterRawMode() {
  tcsetattr(g_terminal.in_fd, TCSADRAIN, &g_terminal.raw);
  ModeBytes bytes;
  if (g_terminal.saves_modes) {
    bytes.Add(kSaveModes);
    if (g_terminal.mouse) bytes.Add(kSaveMouseModes);
    bytes.Add(kMetaSendsEscape);
  }
  bytes.Add(kEnterBytes);
  if (g_terminal.mouse) bytes.Add(kMouseOnBytes);
  bytes.Send();
  g_terminal.raw_active = 1;
}

namespace {

void Wake(char why) {
  const int saved_errno = errno;
  if (g_terminal.wake_write >= 0) (void)!write(g_terminal.wake_write, &why, 1);
  errno = saved_errno;
}

void OnExitSignal(int sig) {
  LeaveRawMode();
  _exit(128 + sig);
}

void OnCrashSignal(int sig) {
  LeaveRawMode();
  // The handler was installed with SA_RESETHAND: the signal, blocked until
  // we return, then takes its default action (core dump and all).
  raise(sig);
}

void InstallHandler(int sig, void (*handler)(int), int flags, struct sigaction* old = nullptr);

void OnContinue(int) {
  const int saved_errno = errno;
  // Whoever had the terminal while we were stopped may have changed it.
  EnterRawMode();
  Wake('c');
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  LeaveRawMode();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until continued
  InstallHandler(SIGTSTP, OnStop, SA_RESTART);
  if (!g_terminal.raw_active) OnContinue(SIGCONT);
  errno = saved_errno;
}

void OnResize(int) { Wake('w'); }

// Sets the handler; with old, what it replaces goes there.
void InstallHandler(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigfillset(&sa.sa_mask);
  sigaction(sig, &sa, old);
}

template <size_t N>
void ForEach(const int (&signals)[N], void (*f)(int)) {
  for (int sig : signals) f(sig);
}

void RestoreAction(int sig) { sigaction(sig, &g_terminal.saved[sig], nullptr); }

}  // namespace

// Each handler in one call, which keeps what it replaces for the restore.
void InstallAllHandlers() {
  for (int sig : kExitSignals) InstallHandler(sig, OnExitSignal, 0, &g_terminal.saved[sig]);
  for (int sig : kCrashSignals) InstallHandler(sig, OnCrashSignal, SA_RESETHAND, &g_terminal.saved[sig]);
  InstallHandler(SIGTSTP, OnStop, SA_RESTART, &g_terminal.saved[SIGTSTP]);
  InstallHandler(SIGCONT, OnContinue, SA_RESTART, &g_terminal.saved[SIGCONT]);
  InstallHandler(SIGWINCH, OnResize, SA_RESTART, &g_terminal.saved[SIGWINCH]);
}

void RemoveAllHandlers() {
  ForEach(kExitSignals, RestoreAction);
  ForEach(kCrashSignals, RestoreAction);
  ForEach(kOtherSignals, RestoreAction);
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kExitSignals) sigaddset(&set, sig);
  for (int sig : kOtherSignals) sigaddset(&set, sig);
  return set;
}

termios RawFrom(const termios& cooked) {
  termios raw = cooked;
  // Ctrl-C, Ctrl-S, Ctrl-U, Ctrl-Z and Ctrl-V arrive as keys; CR stays CR.
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK);
  raw.c_oflag &= ~OPOST;
  raw.c_cflag = (raw.c_cflag & ~(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

