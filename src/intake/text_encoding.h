// The character set of a listing that comes from elsewhere: CP437 as the
// host has it, or UTF-8 (asked for, or seen in the bytes) brought into
// CP437 character by character, and the control bytes that a description
// taken into a listing may not hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class TextEncoding { kCp437, kUtf8 };

// "cp437" and "utf-8", as the operator names them.
const char* EncodingName(TextEncoding encoding);
// The encoding of that name (any letter case; "utf8" too), or none.
std::optional<TextEncoding> EncodingNamed(std::string_view name);

struct EncodingChoice {
  TextEncoding encoding = TextEncoding::kCp437;
  std::string reason;  // why, for the operator: "utf-8: ..."
};
// The encoding asked for, else UTF-8 when every byte sequence of the
// file's text (up to a ^Z) is well-formed UTF-8 and some is not ASCII,
// else CP437.
EncodingChoice ChooseEncoding(std::string_view bytes, std::optional<TextEncoding> asked);

// The three bytes a UTF-8 file may open with.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One line in CP437. From CP437 the bytes as they are. From UTF-8 each
// character as its CP437 code; a character code page 437 lacks, one it
// shows only in place of a control code (U+263A for code 1), and each byte
// of a malformed sequence become '?', counted in converted. ASCII control
// bytes pass through as they are: they are no character CP437 lacks.
std::string ToCp437(std::string_view line, TextEncoding encoding, int& converted);

// True for the bytes a listing line never holds: codes 0-31 and 127.
inline bool IsControlByte(unsigned char c) { return c < 32 || c == 127; }

// The text without control bytes: a TAB becomes a blank, an ANSI sequence
// (ESC '[' parameters and its final byte) goes whole, every other control
// byte goes; each removal (a whole sequence once) counted in dropped. The
// description separator is a control byte too: a caller that keeps it
// splits at it first.
std::string WithoutControlBytes(std::string_view text, int& dropped);
