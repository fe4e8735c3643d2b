// The keys the listing sorts compare: whole lines by name, the size field
// and the date field of an entry line.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

// -1, 0 or 1: byte by byte without regard to case (a-z), bytes that differ
// only in case by their raw codes; a prefix sorts first.
int CompareLines(std::string_view a, std::string_view b);
// The digits of the size field as a number of bytes; a K, M or G after the
// digits (the compact form of SizeFieldText) counts KiB, MiB or GiB.
// No digits ("  OFFLINE") is 0.
int64_t SizeValue(std::string_view text);
// The day number of a MM-DD-YY date; one day later is one more. Years below
// 80 are 20YY, 80-99 19YY; a part that is not a number counts as 0 (a year
// that is not a number is the year 0, so such entries sort first).
int32_t DateValue(const Text& text);
int32_t DateValueOf(std::string_view text);  // the same, without a copy
// The whole text as a decimal number (leading spaces and one sign allowed);
// empty, any character left over, or outside 32 bits gives 0.
int32_t TextToNumber(const Text& text);
