#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/cp437.h"
#include "platform/terminal/frame_renderer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/pc_keys.h"
#include "platform/runtime_stop.h"
#include "platform/terminal/terminal_description.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/text_screen.h"

namespace {

constexpr char kClearBytes[] = "\x1b[0m\x1b[H\x1b[2J";

// How long a modifier seen in a key sequence is shown as held.
constexpr int kModifierShowMs = 300;

// What the program says would be lost by leaving now (terminal_backend.h).
bool (*g_unsaved_work)() = nullptr;

int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(bool utf8, int escape_delay_ms, bool linux_console,
                  const TerminalDescription& description)
      : renderer_(utf8, description.background_colour_erase, description.colours),
        decoder_(utf8, escape_delay_ms),
        linux_console_(linux_console) {}

  // Nothing is drawn until the program presents its first frame, which
  // then goes out with the clear in one write; a terminal too small gets
  // its message at once.
  void Start() {
    if (MeasureTooSmall()) Redraw();
  }

  void Present(const ScreenCells& cells, const CursorView& cursor) override {
    if (shut_) return;
    frame_ = cells;
    cursor_ = cursor;
    have_frame_ = true;
    if (too_small_) return;
    std::string bytes;
    if (!drawn_) {
      bytes = kClearBytes;
      renderer_.Invalidate();
      drawn_ = true;
    }
    bytes += renderer_.Render(cells, cursor);
    if (bytes.empty()) return;
    // Before the write: a signal during it must leave the cursor below
    // this frame.
    RememberLeaving(cells, cursor);
    Send(bytes);
  }

  bool WaitForKey(int timeout_ms) override;

  bool TakeKey(PcKey* key) override {
    if (keys_.empty()) return false;
    *key = keys_.front().key;
    last_click_ = {keys_.front().column, keys_.front().row};
    keys_.pop_front();
    return true;
  }

  ScreenPoint LastClick() const override { return last_click_; }

  uint8_t ShiftState() override;

  void Bell() override {
    if (!shut_) Send("\a");
  }

  bool OnTerminal() const override { return true; }

  void Shutdown() override {
    if (shut_) return;
    shut_ = true;
    sigset_t set = HandledSignals(), old;
    sigprocmask(SIG_BLOCK, &set, &old);
    LeaveRawMode();
    RemoveAllHandlers();
    close(g_terminal.wake_read);
    close(g_terminal.wake_write);
    g_terminal.wake_read = g_terminal.wake_write = -1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }

 private:
  void Send(std::string_view bytes) { WriteToTerminal(g_terminal.out_fd, bytes.data(), bytes.size()); }

  void RememberCursorBytes(const std::string& bytes) {
    const int next = 1 - g_terminal.cursor_slot;
    std::snprintf(g_terminal.cursor_bytes[next], sizeof g_terminal.cursor_bytes[next], "%s", bytes.c_str());
    g_terminal.cursor_slot = next;
  }

  // Where the shell goes on after this frame: the frame's cursor when it
  // is shown below everything drawn (the closing screens put it there),
  // else the start of the first row below what was drawn, the screen
  // scrolled by a line where that row is past the terminal's last. The
  // black rows between are erased in the terminal's default colours, so a
  // light terminal keeps no black band.
  void RememberLeaving(const ScreenCells& cells, const CursorView& cursor) {
    const int shown = renderer_.shown_rows();
    int last_drawn = 0;
    for (int i = shown * kScreenColumns - 1; i >= 0 && last_drawn == 0; --i)
      if (!renderer_.BlankOnBlack(cells[static_cast<size_t>(i)])) last_drawn = i / kScreenColumns + 1;
    // Most frames leave the same way as the one before.
    const Leaving leaving{shown, last_drawn, rows_, cursor};
    if (leaving == left_) return;
    left_ = leaving;
    std::string bytes;
    auto place = [&](int row, int column) {
      bytes += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    };
    if (last_drawn < shown) {
      place(last_drawn + 1, 1);
      bytes += "\x1b[J";
    }
    if (cursor.visible && cursor.row > last_drawn && cursor.row <= shown && cursor.column >= 1 &&
        cursor.column <= kScreenColumns) {
      if (cursor.row != last_drawn + 1 || cursor.column != 1) place(cursor.row, cursor.column);
    } else if (last_drawn >= rows_) {
      place(rows_, 1);
      bytes += "\r\n";
    } else if (last_drawn == shown) {
      place(last_drawn + 1, 1);
    }
    RememberCursorBytes(bytes);
  }

  // Reads the terminal's size into columns_ and rows_; true when it is
  // smaller than the screen. A terminal of 24 rows shows the screen
  // without its bottom row (the date, free memory and clock), which holds
  // nothing the operator acts on.
  bool MeasureTooSmall() {
    winsize ws{};
    columns_ = kScreenColumns;
    rows_ = kScreenRows;
    if (ioctl(g_terminal.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns_ = ws.ws_col;
      rows_ = ws.ws_row;
    }
    renderer_.SetTerminalColumns(columns_);
    renderer_.SetShownRows(rows_ < kScreenRows ? kScreenRows - 1 : kScreenRows);
    return columns_ < kScreenColumns || rows_ < kScreenRows - 1;
  }

  // True when the size message's way out would lose the operator's work.
  static bool WorkUnsaved() { return g_unsaved_work != nullptr && g_unsaved_work(); }

  // Clears the terminal and shows the whole frame, or the size message.
  void Redraw() {
    const bool was_too_small = too_small_;
    too_small_ = MeasureTooSmall();
    std::string bytes = kClearBytes;
    if (too_small_) {
      // Keys waiting to be read would be acted on out of sight.
      if (!was_too_small) DiscardKeys();
      char size[64];
      std::snprintf(size, sizeof size, "This one is %dx%d.", columns_, rows_);
      bytes += "ORVANTO needs a terminal of 80x25.\x1b[2H";
      bytes += size;
      bytes += "\x1b[3HPlease make it larger (80x24 does, without the bottom row).\x1b[5H";
      bytes += WorkUnsaved() ? "A listing has changes: make it larger to save them."
                             : "ESC, Q or CTRL-C ends ORVANTO.";
      // The cursor below the message, and on leaving a fresh line there.
      bytes += "\x1b[" + std::to_string(std::min(rows_, 6)) + "H\x1b[?25h";
      RememberCursorBytes(rows_ >= 6 ? "\x1b[6H" : "\x1b[" + std::to_string(rows_) + "H\r\n");
      left_ = Leaving{};
      Send(bytes);
      return;
    }
    renderer_.Invalidate();
    if (have_frame_) {
      bytes += renderer_.Render(frame_, cursor_);
      RememberLeaving(frame_, cursor_);
      drawn_ = true;
    }
    Send(bytes);
  }

  // ESC, Q, CTRL-C and ALT-X: the keys a newcomer tries to leave with.
  static bool LeavesTheSizeMessage(PcKey key) {
    return key == PcKey{27, 0} || key == PcKey{3, 0} || key == PcKey{'q', 0} ||
           key == PcKey{'Q', 0} || key == PcKey{0, scan::kAltX};
  }

  // Drops every key queued, with one bell when there was any.
  void DiscardKeys() {
    if (keys_.empty()) return;
    keys_.clear();
    Bell();
  }

  void ReadInput() {
    char buf[512];
    ssize_t n = read(g_terminal.in_fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      // The terminal hung up: nobody is left to type a key. End as a hang-up
      // signal would, rather than spin on a dead descriptor.
      Shutdown();
      _exit(128 + SIGHUP);
    }
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    pending_since_ = decoder_.Pending() ? MonotonicMs() : -1;
    TakeDecoded();
  }

  void ExpireIfDue(int64_t now) {
    if (decoder_.Pending() && now >= pending_since_ + decoder_.EscapeWaitMs()) {
      decoder_.Expire();
      pending_since_ = -1;
      TakeDecoded();
    }
  }

  void TakeDecoded() {
    // A character that cannot be typed here is refused as a PC refuses a
    // key: with the bell.
    for (int n = decoder_.TakeRefused(); n > 0; --n) Bell();
    DecodedKey k;
    bool discarded = false;
    while (decoder_.Next(&k)) {
      // While only the size message shows, a key would work unseen; those
      // that leave end the program, unless that would lose a change.
      if (too_small_) {
        if (LeavesTheSizeMessage(k.key) && !WorkUnsaved()) EndProgram(0);
        discarded = true;
        continue;
      }
      keys_.push_back(k);
      modifiers_ = k.modifiers;
      modifiers_at_ = MonotonicMs();
      if (k.locks_known) {
        locks_known_ = true;
        locks_ = k.locks;
      }
    }
    if (discarded) Bell();
  }

  void HandleWake() {
    char drain[64];
    while (read(g_terminal.wake_read, drain, sizeof drain) > 0) {
    }
    if (!shut_) Redraw();
  }

  // What the cursor bytes on leaving were last made from.
  struct Leaving {
    int shown = -1, last_drawn = -1, rows = -1;
    CursorView cursor;
    bool operator==(const Leaving&) const = default;
  };

  FrameRenderer renderer_;
  Leaving left_;
  KeyDecoder decoder_;
  bool linux_console_;
  std::deque<DecodedKey> keys_;
  ScreenPoint last_click_;
  int64_t pending_since_ = -1;
  ScreenCells frame_{};
  CursorView cursor_;
  bool have_frame_ = false;
  bool drawn_ = false;  // a frame is on the terminal (else the next one clears first)
  bool too_small_ = false;
  int columns_ = kScreenColumns, rows_ = kScreenRows;
  bool shut_ = false;
  uint8_t modifiers_ = 0;
  int64_t modifiers_at_ = 0;
  bool locks_known_ = false;
  uint8_t locks_ = 0;
};

bool TerminalBackend::WaitForKey(int timeout_ms) {
  if (!keys_.empty()) return true;
  if (shut_) {
    // The terminal is given back; a caller still waiting gets no key, but
    // sleeps out its wait rather than spinning.
    poll(nullptr, 0, timeout_ms);
    return false;
  }
  const int64_t deadline = MonotonicMs() + (timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    int64_t now = MonotonicMs();
    ExpireIfDue(now);
    if (!keys_.empty()) return true;
    int64_t wait = timeout_ms < 0 ? -1 : std::max<int64_t>(0, deadline - now);
    if (decoder_.Pending()) {
      const int64_t escape = std::max<int64_t>(0, pending_since_ + decoder_.EscapeWaitMs() - now);
      wait = wait < 0 ? escape : std::min(wait, escape);
    }
    pollfd fds[2] = {{g_terminal.in_fd, POLLIN, 0}, {g_terminal.wake_read, POLLIN, 0}};
    const int n = poll(fds, 2, static_cast<int>(wait));
    if (n > 0) {
      if (fds[1].revents & POLLIN) HandleWake();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    }
    if (!keys_.empty()) return true;
    if (timeout_ms >= 0 && MonotonicMs() >= deadline) {
      ExpireIfDue(MonotonicMs());
      return !keys_.empty();
    }
  }
}

uint8_t TerminalBackend::ShiftState() {
  using namespace shift_bit;
  if (linux_console_) {
    // The console knows the keys held and the lock state for certain.
    uint8_t state = 0;
    char arg = 6;
    if (ioctl(g_terminal.in_fd, TIOCLINUX, &arg) == 0) {
      const unsigned bits = static_cast<unsigned char>(arg);
      if (bits & (1u << KG_SHIFTR)) state |= kRightShift;
      if (bits & ((1u << KG_SHIFT) | (1u << KG_SHIFTL))) state |= kLeftShift;
      if (bits & ((1u << KG_CTRL) | (1u << KG_CTRLL) | (1u << KG_CTRLR))) state |= kCtrl;
      if (bits & ((1u << KG_ALT) | (1u << KG_ALTGR))) state |= kAlt;
    }
    char leds = 0;
    if (ioctl(g_terminal.in_fd, KDGKBLED, &leds) == 0) {
      if (leds & LED_NUM) state |= kNumLock;
      if (leds & LED_CAP) state |= kCapsLock;
    }
    return state;
  }
  // Elsewhere only what a key sequence proved, for a moment after it came.
  uint8_t state = 0;
  if (MonotonicMs() - modifiers_at_ < kModifierShowMs) state |= modifiers_;
  if (locks_known_) state |= locks_;
  return state;
}

std::unique_ptr<TerminalBackend> g_backend;

bool StartsWith(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void SetUnsavedWorkCheck(bool (*unsaved)()) { g_unsaved_work = unsaved; }

bool MouseWanted() {
  const char* mouse = std::getenv("ORVANTO_MOUSE");
  if (mouse != nullptr && *mouse != '\0') return std::strcmp(mouse, "0") != 0;
  // GNU screen (4.09 and before) holds a lone ESC back while the mouse is
  // on, until the next key: there ESC must work, the mouse need not. Its
  // windows have STY; a TERM of screen's without tmux's TMUX is taken for
  // it too (a session reached through ssh from one of its windows).
  const char* sty = std::getenv("STY");
  if (sty != nullptr && *sty != '\0') return false;
  const char* tmux = std::getenv("TMUX");
  if (StartsWith(std::getenv("TERM"), "screen") && (tmux == nullptr || *tmux == '\0')) return false;
  return true;
}

Backend* StartTerminalBackend(int in_fd, int out_fd, std::string* error) {
  if (!isatty(in_fd)) {
    *error = "standard input is not a terminal";
    return nullptr;
  }
  if (g_terminal.raw_active) {
    *error = "the terminal is already in use";
    return nullptr;
  }
  // Read before anything is sent: a terminal the screens cannot be drawn on
  // is left exactly as it was.
  TerminalDescription description;
  if (!ReadTerminalDescription(std::getenv("TERM"), &description, error)) return nullptr;
  termios cooked;
  if (tcgetattr(in_fd, &cooked) != 0) {
    *error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return nullptr;
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  g_terminal.in_fd = in_fd;
  g_terminal.out_fd = out_fd;
  g_terminal.cooked = cooked;
  g_terminal.raw = RawFrom(cooked);
  g_terminal.wake_read = pipe_fds[0];
  g_terminal.wake_write = pipe_fds[1];
  g_terminal.cursor_bytes[0][0] = g_terminal.cursor_bytes[1][0] = '\0';
  g_terminal.mouse = MouseWanted();
  g_terminal.saves_modes = description.saves_private_modes;

  char keyboard_type = 0;
  const bool linux_console = ioctl(in_fd, KDGKBTYPE, &keyboard_type) == 0;
  g_backend = std::make_unique<TerminalBackend>(LocaleIsUtf8(), EscapeDelayFromEnvironment(),
                                                linux_console, description);
  InstallAllHandlers();
  // A way out that forgets Shutdown (a return from main, exit()) still
  // gives the terminal back.
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(LeaveRawMode) == 0;
  EnterRawMode();
  g_backend->Start();
  return g_backend.get();
}
