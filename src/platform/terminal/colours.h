// The sixteen colours of the PC's text screen, by their DOS names, and the
// attribute byte a cell holds: foreground in the low nibble, background in
// bits 4-6, blink in bit 7.
#pragma once

#include <cstdint>

enum Colour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// Added to a foreground colour: the character blinks.
constexpr uint8_t kBlink = 128;

constexpr uint8_t Attr(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>((foreground & 0x8F) | ((background & 7) << 4));
}
