// Code page 437, the PC's character set, against Unicode: the glyph of every
// code (the control codes 1-31 and 127 included) as UTF-8, the way back for
// characters that exist there, and ASCII look-alikes for terminals whose
// locale is not UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_scan.h"

// The code point shown for a CP437 code. Code 0 shows as a space, as on the PC.
char32_t Cp437ToUnicode(uint8_t code);

// The UTF-8 bytes of the glyph of a CP437 code (1 to 3 bytes).
std::string_view Cp437Utf8(uint8_t code);

// Hands a CP437 text to put as UTF-8, piece by piece in order: runs of
// printable ASCII as they stand, every other code as its glyph
// (Cp437Utf8). Whatever the text is written into takes it this way.
template <typename Put>
void ForEachUtf8Piece(std::string_view text, Put&& put) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const std::size_t run = PrintableRun(p, left);
    put(std::string_view(p, run));
    p += run;
    left -= run;
    for (; left > 0 && (static_cast<uint8_t>(*p) < 32 || static_cast<uint8_t>(*p) > 126); ++p, --left)
      put(Cp437Utf8(static_cast<uint8_t>(*p)));
  }
}

// Appends a CP437 text as UTF-8, each code as its glyph.
inline void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  ForEachUtf8Piece(text, [&](std::string_view piece) { out += piece; });
}

// The CP437 code of a code point, or -1 when code page 437 has no such
// character. A space gives 32 (never 0).
int UnicodeToCp437(char32_t code_point);

// A UTF-8 text as CP437 codes: false (out unspecified) when it is not
// well-formed UTF-8 or holds a character code page 437 lacks.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

// A printable ASCII character resembling the glyph (box drawing as + - | =,
// accented letters as their base letter).
char Cp437ToAscii(uint8_t code);

// True when the user's locale (LC_CTYPE from the environment) uses UTF-8.
bool LocaleIsUtf8();
