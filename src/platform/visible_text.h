// Text bound for the terminal outside the screen (the run-time stop's line,
// the batch sort's report): every byte that could act on the terminal is
// made visible, so a path read from a host file can neither move the
// cursor, clear the screen nor set the clipboard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class TextOrigin {
  kDos,   // code page 437, as the host's records and listings hold it
  kHost,  // a host file name, UTF-8 where the locale is
};

// Printable ASCII stays as it is. In a UTF-8 locale every other byte of a
// DOS text shows as its CP437 glyph; a host text keeps its well-formed
// UTF-8 characters (none below U+00A0) and shows every other byte the same
// way. In any other locale control bytes and other non-ASCII bytes of a
// host text become '?', a DOS text's bytes 128-255 their ASCII look-alike.
std::string VisibleText(std::string_view bytes, TextOrigin origin, bool utf8);

// The same appended to out.
void AppendVisibleText(std::string& out, std::string_view bytes, TextOrigin origin, bool utf8);

// The same into out, at most room bytes, never cutting a character in two;
// the bytes written. Allocates nothing, for the run-time stop's sake.
std::size_t WriteVisibleText(std::string_view bytes, TextOrigin origin, bool utf8, char* out,
                             std::size_t room);
