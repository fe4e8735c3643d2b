#include "platform/terminal/keyboard.h"

#include "platform/clock.h"
#include "platform/terminal/backend.h"
#include "platform/terminal/console.h"

namespace {

Backend* g_backend = nullptr;
bool g_scan_pending = false;  // ReadKey gave 0; the scan code comes next
uint8_t g_pending_scan = 0;
// Cleared when a key is read (or a backend installed): the first KeyPressed
// after it neither presents nor sleeps, so the caller's status display is
// painted before the program shows its frame and waits.
bool g_status_painted = false;

Backend& Active() {
  // Running without a backend is a programming error; the program and every
  // screen test install one before drawing.
  return *g_backend;
}

}  // namespace

void SetBackend(Backend* backend) {
  g_backend = backend;
  g_scan_pending = false;
  g_status_painted = false;
}

Backend* ActiveBackend() { return g_backend; }

void PresentScreen() {
  Active().Present(TextBuffer(), CursorView{CursorColumn(), CursorRow(), CursorVisible()});
}

bool KeyPressed() {
  if (g_scan_pending) return true;
  if (!g_status_painted) {
    // Right after a key the caller has not painted its status display yet:
    // look without presenting or sleeping, so a key's effect and the status
    // change it brings go out as one frame.
    g_status_painted = true;
    return Active().WaitForKey(0);
  }
  PresentScreen();
  if (Active().WaitForKey(0)) return true;
  return Active().WaitForKey(MillisecondsToNextHalfSecond());
}

uint8_t ReadKey() {
  if (g_scan_pending) {
    g_scan_pending = false;
    return g_pending_scan;
  }
  PresentScreen();
  g_status_painted = false;
  PcKey key;
  while (!Active().TakeKey(&key)) Active().WaitForKey(-1);
  if (key.ch == 0) {
    g_scan_pending = true;
    g_pending_scan = key.scan;
  }
  return key.ch;
}

uint8_t ShiftState() { return Active().ShiftState(); }

void SoundBell() { Active().Bell(); }
