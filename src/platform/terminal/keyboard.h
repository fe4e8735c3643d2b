// Keys and waiting, as DOS offers them: ReadKey gives 0 and then the scan
// code for an extended key. Both present the current frame first; waiting
// sleeps until a key arrives or the clock's next half-second change, so an
// idle program costs no CPU.
#pragma once

#include <cstdint>

#include "platform/terminal/backend.h"

// Presents the buffer and the console cursor through the active backend.
void PresentScreen();

// True when a key is waiting. When none is, sleeps until one arrives or the
// next half second of the clock begins, whichever comes first, so that a
// caller's "repaint until a key is waiting" loop repaints exactly when the
// blinking colon changes.
bool KeyPressed();

// Waits for a key and returns its character, or 0 followed on the next call
// by the scan code of an extended key.
uint8_t ReadKey();

// The same two for a screen that takes mouse clicks: a click is the
// extended key scan::kClick, and ClickPlace says where the last one read
// was. KeyPressed and ReadKey drop the clicks they come upon, so a screen
// that has no use for the mouse never sees one.
bool KeyOrClickPressed();
uint8_t ReadKeyOrClick();
ScreenPoint ClickPlace();

// The shift-state byte from the backend.
uint8_t ShiftState();

// The terminal bell (the PC's 5000 Hz, 50 ms tone).
void SoundBell();
