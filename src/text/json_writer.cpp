/*
 * Writes text as quoted JSON strings, from UTF-8 or from CP437 bytes. Both paths copy runs of
 * plain bytes whole and handle one character at a time where a run stops. UTF-8 input is checked
 * as it goes, and malformed bytes become U+FFFD; CP437 input is written through a raw pointer into
 * room reserved beforehand.
 */
#include "text/json_writer.h"

#include <cstring>

#include "platform/byte_scan.h"
#include "platform/cp437.h"

namespace {

// The length of the well-formed UTF-8 character at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length;
  char32_t least;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop below, which reads up to text[i + length - 1].
  if (i + length > text.size()) return 0;
  // Keeps the lead byte's payload bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto more = static_cast<unsigned char>(text[i + k]);
    if ((more & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (more & 0x3F);
  }
  // Refuses overlong forms: E0 80 80 decodes to 0, below the 0x800 a three-byte form must reach.
  if (code_point < least || code_point > 0x10FFFF) return 0;
  // Surrogate halves are not characters in UTF-8.
  if (code_point >= 0xD800 && code_point < 0xE000) return 0;
  return length;
}

// The run of bytes at text[i] that a JSON string takes as they are.
std::size_t PlainRun(std::string_view text, std::size_t i) {
  return PrintableRun(text.data() + i, text.size() - i, /*json=*/true);
}

// Into a std::string or a TextOut alike.
template <typename Out>
void JsonStringInto(Out& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t run = PlainRun(text, i)) {
      out.append(text.data() + i, run);
      i += run;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(escaped, sizeof escaped);
      ++i;
    } else if (std::size_t length = Utf8Length(text, i)) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // Moves on by one byte only, so a quote right after a cut-off character is still seen and
      // escaped.
      ++i;
    }
  }
  out += '"';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) { JsonStringInto(out, text); }

void AppendJsonString(TextOut& out, std::string_view text) { JsonStringInto(out, text); }

void AppendCp437JsonString(TextOut& out, std::string_view cp437) {
  char* at = out.Room(Cp437JsonRoom(cp437.size()));
  out.Wrote(static_cast<std::size_t>(WriteCp437JsonString(at, cp437) - at));
}

// Does no bounds check: out must have room for the worst case. Returns the position after the
// closing quote; no NUL is added.
char* WriteCp437JsonString(char* out, std::string_view cp437) {
  *out++ = '"';
  const char* p = cp437.data();
  std::size_t left = cp437.size();
  while (left > 0) {
    const std::size_t run = PrintableRun(p, left, /*json=*/true);
    std::memcpy(out, p, run);
    out += run;
    p += run;
    left -= run;
    // The run may have reached the end; going on would read past it and wrap left.
    if (left == 0) break;
    const auto c = static_cast<unsigned char>(*p++);
    --left;
    if (c == '"' || c == '\\') {
      *out++ = '\\';
      *out++ = static_cast<char>(c);
    } else {
      // Every other code's glyph is a character of its own, never a
      // control character.
      const std::string_view glyph = Cp437Utf8(c);
      std::memcpy(out, glyph.data(), glyph.size());
      out += glyph.size();
    }
  }
  *out++ = '"';
  return out;
}
