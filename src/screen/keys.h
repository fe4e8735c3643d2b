// Key codes as the screens see them: an ordinary key is its character with
// a-z upper-cased; an extended key is 200 + its scan code.
#pragma once

#include <cstdint>

#include "platform/terminal/pc_keys.h"

namespace key {
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kCtrlB = 2;
constexpr int kCtrlU = 21;
constexpr int kEsc = 27;
constexpr int kSpace = 32;
constexpr int kExtended = 200;
constexpr int kAltT = kExtended + scan::kAltT;
constexpr int kAltU = kExtended + scan::kAltU;
constexpr int kAltS = kExtended + scan::kAltS;
constexpr int kAltD = kExtended + scan::kAltD;
constexpr int kAltH = kExtended + scan::kAltH;
constexpr int kAltX = kExtended + scan::kAltX;
constexpr int kAltM = kExtended + scan::kAltM;
constexpr int kAltP = kExtended + scan::kAltP;
constexpr int kF1 = kExtended + scan::kF1;
constexpr int kF2 = kExtended + scan::kF2;
constexpr int kF3 = kExtended + scan::kF3;
constexpr int kF4 = kExtended + scan::kF4;
constexpr int kF8 = kExtended + scan::kF8;
constexpr int kF10 = kExtended + scan::kF10;
constexpr int kHome = kExtended + scan::kHome;
constexpr int kUp = kExtended + scan::kUp;
constexpr int kPgUp = kExtended + scan::kPgUp;
constexpr int kLeft = kExtended + scan::kLeft;
constexpr int kRight = kExtended + scan::kRight;
constexpr int kEnd = kExtended + scan::kEnd;
constexpr int kDown = kExtended + scan::kDown;
constexpr int kPgDn = kExtended + scan::kPgDn;
constexpr int kInsert = kExtended + scan::kIns;
constexpr int kDelete = kExtended + scan::kDel;
// A press of the left mouse button (ReadKeyOrClickCode, ClickPlace).
constexpr int kClick = kExtended + scan::kClick;
}  // namespace key

// Waits for a key and returns its code.
int ReadKeyCode();
// The same for a screen that takes clicks: a click is key::kClick, and
// ClickPlace (platform/terminal/keyboard.h) says where it was.
int ReadKeyOrClickCode();
