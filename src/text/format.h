// Pure text helpers: trimming, padding, centring, capitalising, decimal
// numbers with and without comma groups, and the date and clock forms the
// screens and listings use. Every result is cut at 255 characters.
#pragma once

#include <cstdint>

#include "platform/text.h"

Text TrimBoth(const Text& text);   // spaces (code 32) at both ends
Text TrimRight(const Text& text);  // the trailing run of spaces and NULs
Text PadRight(const Text& text, int width, char fill);
Text PadLeft(const Text& text, int width, char fill);
// Exactly width characters: the text centred (odd fill on the right), or
// its middle width characters when longer.
Text CentreText(const Text& text, int width, char fill);
Text CapitaliseWords(const Text& text);  // after a space or code 2; a-z only
Text NumberText(int32_t value);
Text ThousandsText(uint32_t value);  // comma groups; below 1000 "0," in front
Text TwoDigitText(int value);        // 7 -> "07"
Text HourText(int value);            // 7 -> " 7"
Text ShortDate();                    // "07-03-96", from the clock
Text LongDate();                     // "Wed. July 3rd, 1996"
Text ClockText();                    // " 1:05 09 pm"; the colon blinks by half seconds
