// Key codes as the screens see them: an ordinary key is its character with
// a-z upper-cased; an extended key is 200 + its scan code.
#pragma once

#include <cstdint>

namespace key {
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kCtrlU = 21;
constexpr int kEsc = 27;
constexpr int kSpace = 32;
constexpr int kExtended = 200;
constexpr int kAltT = 220;
constexpr int kAltU = 222;
constexpr int kAltS = 231;
constexpr int kAltD = 232;
constexpr int kAltH = 235;
constexpr int kAltX = 245;
constexpr int kAltM = 250;
constexpr int kAltP = 225;
constexpr int kF1 = 259;
constexpr int kF2 = 260;
constexpr int kF3 = 261;
constexpr int kF4 = 262;
constexpr int kF8 = 266;
constexpr int kF10 = 268;
constexpr int kHome = 271;
constexpr int kUp = 272;
constexpr int kPgUp = 273;
constexpr int kLeft = 275;
constexpr int kRight = 277;
constexpr int kEnd = 279;
constexpr int kDown = 280;
constexpr int kPgDn = 281;
constexpr int kInsert = 282;
constexpr int kDelete = 283;
}  // namespace key

// Waits for a key and returns its code.
int ReadKeyCode();
