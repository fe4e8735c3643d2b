// The PC keyboard's codes for its extended keys: BIOS gives 0 and then the
// scan code named here. Every other place that means a key uses these names.
#pragma once

#include <cstdint>

namespace scan {
// Function keys, plain and with Shift, Ctrl and Alt.
constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                  kF8 = 66, kF9 = 67, kF10 = 68, kF11 = 133, kF12 = 134;
constexpr uint8_t kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
constexpr uint8_t kShiftF11 = 135, kCtrlF11 = 137, kAltF11 = 139;
constexpr uint8_t kShiftF12 = 136, kCtrlF12 = 138, kAltF12 = 140;

// The cursor block.
constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                  kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118,
                  kCtrlHome = 119, kCtrlPgUp = 132, kCtrlUp = 141, kCtrlDown = 145,
                  kCtrlIns = 146, kCtrlDel = 147;
constexpr uint8_t kAltHome = 151, kAltUp = 152, kAltPgUp = 153, kAltLeft = 155,
                  kAltRight = 157, kAltEnd = 159, kAltDown = 160, kAltPgDn = 161,
                  kAltIns = 162, kAltDel = 163;
constexpr uint8_t kShiftTab = 15, kCtrlTab = 148, kAltTab = 165;

// Alt with a letter: the scan code of the letter's key.
constexpr uint8_t kAltQ = 16, kAltW = 17, kAltE = 18, kAltR = 19, kAltT = 20, kAltY = 21,
                  kAltU = 22, kAltI = 23, kAltO = 24, kAltP = 25, kAltA = 30, kAltS = 31,
                  kAltD = 32, kAltF = 33, kAltG = 34, kAltH = 35, kAltJ = 36, kAltK = 37,
                  kAltL = 38, kAltZ = 44, kAltX = 45, kAltC = 46, kAltV = 47, kAltB = 48,
                  kAltN = 49, kAltM = 50;
// Alt with a digit (1..9, 0), '-' and '='.
constexpr uint8_t kAlt1 = 120, kAlt0 = 129, kAltMinus = 130, kAltEquals = 131;
// Alt with the other keys of the main block.
constexpr uint8_t kAltEsc = 1, kAltBackspace = 14, kAltLeftBracket = 26, kAltRightBracket = 27,
                  kAltSemicolon = 39, kAltQuote = 40, kAltBackquote = 41, kAltBackslash = 43,
                  kAltComma = 51, kAltPeriod = 52, kAltSlash = 53;

// Not a key of the PC: a press of the left mouse button, queued among the
// keys so that it acts in the order it came. The keyboard layer hands it
// only to the screens that take clicks, with its position.
constexpr uint8_t kClick = 240;
}  // namespace scan
