#include "platform/keyboard.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

Backend* g_backend = nullptr;
bool g_scan_pending = false;  // ReadKey gave 0; the scan code comes next
uint8_t g_pending_scan = 0;

Backend& Active() {
  // Running without a backend is a programming error; the program and every
  // screen test install one before drawing.
  return *g_backend;
}

}  // namespace

void SetBackend(Backend* backend) {
  g_backend = backend;
  g_scan_pending = false;
}

Backend* ActiveBackend() { return g_backend; }

void PresentScreen() {
  Active().Present(TextBuffer(), CursorView{CursorColumn(), CursorRow(), CursorVisible()});
}

bool KeyPressed() {
  if (g_scan_pending) return true;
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
