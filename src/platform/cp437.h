// Code page 437, the PC's character set, against Unicode: the glyph of every
// code (the control codes 1-31 and 127 included) as UTF-8, the way back for
// characters that exist there, and ASCII look-alikes for terminals whose
// locale is not UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The code point shown for a CP437 code. Code 0 shows as a space, as on the PC.
char32_t Cp437ToUnicode(uint8_t code);

// The UTF-8 bytes of the glyph of a CP437 code (1 to 3 bytes).
std::string_view Cp437Utf8(uint8_t code);

// Appends a CP437 text as UTF-8, each code as its glyph (Cp437Utf8).
void AppendCp437AsUtf8(std::string& out, std::string_view text);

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
