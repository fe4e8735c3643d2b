#include "platform/terminal/keyboard.h"

#include "platform/clock.h"
#include "platform/runtime_stop.h"
#include "platform/terminal/backend.h"
#include "platform/terminal/console.h"
#include "platform/terminal/pc_keys.h"

namespace {

Backend* g_backend = nullptr;
bool g_scan_pending = false;  // ReadKey gave 0; the scan code comes next
uint8_t g_pending_scan = 0;
// Cleared when a key is read (or a backend installed): the first KeyPressed
// after it neither presents nor sleeps, so the caller's status display is
// painted before the program shows its frame and waits.
bool g_status_painted = false;
// The next queued key, taken from the backend to see whether it is a click.
bool g_have_ahead = false;
PcKey g_ahead;
ScreenPoint g_ahead_click;
ScreenPoint g_click;  // where the last click read was

Backend& Active() {
  // Running without a backend is a programming error; the program and every
  // screen test install one before drawing.
  return *g_backend;
}

bool IsClick(const PcKey& key) { return key.ch == 0 && key.scan == scan::kClick; }

// True when the look-ahead holds a queued key the caller takes, taking the
// next one from the backend when it is empty, waiting for it at most
// wait_ms (-1: for ever) in the backend's one wait; clicks the caller does
// not take are dropped on the way, and once one is, nothing more is waited
// for: the caller looks again.
bool Ahead(bool clicks, int wait_ms) {
  for (;;) {
    if (!g_have_ahead) {
      if (!Active().WaitForKey(wait_ms) || !Active().TakeKey(&g_ahead)) return false;
      g_have_ahead = true;
      g_ahead_click = Active().LastClick();
    }
    if (clicks || !IsClick(g_ahead)) return true;
    g_have_ahead = false;
    if (wait_ms != -1) wait_ms = 0;
  }
}

bool Pressed(bool clicks) {
  if (g_scan_pending) return true;
  if (!g_status_painted) {
    // Right after a key the caller has not painted its status display yet:
    // look without presenting or sleeping, so a key's effect and the status
    // change it brings go out as one frame.
    g_status_painted = true;
    return Ahead(clicks, 0);
  }
  PresentScreen();
  // One wait, which a key ends at once: none is looked for before it.
  return Ahead(clicks, MillisecondsToNextHalfSecond());
}

uint8_t Read(bool clicks) {
  if (g_scan_pending) {
    g_scan_pending = false;
    return g_pending_scan;
  }
  PresentScreen();
  g_status_painted = false;
  while (!Ahead(clicks, -1)) {
  }
  g_have_ahead = false;
  const PcKey key = g_ahead;
  if (IsClick(key)) g_click = g_ahead_click;
  if (key.ch == 0) {
    g_scan_pending = true;
    g_pending_scan = key.scan;
  }
  return key.ch;
}

}  // namespace

void SetBackend(Backend* backend) {
  g_backend = backend;
  // Every way out gives the terminal back, the run-time stop's too.
  TerminalRestore restore;
  if (backend) {
    restore.give_back = [] {
      if (g_backend) g_backend->Shutdown();
    };
  }
  SetTerminalRestore(restore);
  g_scan_pending = false;
  g_status_painted = false;
  g_have_ahead = false;
}

Backend* ActiveBackend() { return g_backend; }

void PresentScreen() {
  Active().Present(TextBuffer(), CursorView{CursorColumn(), CursorRow(), CursorVisible()});
}

bool KeyPressed() { return Pressed(false); }
uint8_t ReadKey() { return Read(false); }
bool KeyOrClickPressed() { return Pressed(true); }
uint8_t ReadKeyOrClick() { return Read(true); }
ScreenPoint ClickPlace() { return g_click; }

uint8_t ShiftState() { return Active().ShiftState(); }

void SoundBell() { Active().Bell(); }
