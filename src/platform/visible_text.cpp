#include "platform/visible_text.h"

#include <cstdint>
#include <cstring>

#include "platform/byte_scan.h"
#include "platform/cp437.h"

namespace {

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The length of the well-formed UTF-8 character at s[i] whose code point is
// U+00A0 or above, or 0.
std::size_t ShownUtf8Length(std::string_view s, std::size_t i) {
  unsigned char lead = static_cast<unsigned char>(s[i]);
  std::size_t length;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  // U+0080-U+009F are the C1 controls.
  return cp >= 0xA0 ? length : 0;
}

}  // namespace

std::size_t WriteVisibleText(std::string_view bytes, TextOrigin origin, bool utf8, char* out,
                             std::size_t room) {
  std::size_t written = 0;
  auto put = [&](std::string_view piece) {
    if (written + piece.size() > room) return false;
    std::memcpy(out + written, piece.data(), piece.size());
    written += piece.size();
    return true;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    bool fits;
    if (Printable(c)) {
      // A run of printable bytes at once, as much of it as there is room for.
      length = PrintableRun(bytes.data() + i, bytes.size() - i);
      if (written + length > room) length = room - written;
      fits = length > 0 && put(bytes.substr(i, length));
    } else if (!utf8) {
      char shown = origin == TextOrigin::kDos && c >= 0x80 ? Cp437ToAscii(c) : '?';
      fits = put(std::string_view(&shown, 1));
    } else if (origin == TextOrigin::kHost && (length = ShownUtf8Length(bytes, i)) > 0) {
      fits = put(bytes.substr(i, length));
    } else {
      length = 1;
      fits = put(Cp437Utf8(c));
    }
    if (!fits) break;
    i += length;
  }
  return written;
}

void AppendVisibleText(std::string& out, std::string_view bytes, TextOrigin origin, bool utf8) {
  // Each byte becomes at most three bytes of a glyph.
  const std::size_t at = out.size();
  out.resize(at + bytes.size() * 3);
  out.resize(at + WriteVisibleText(bytes, origin, utf8, out.data() + at, bytes.size() * 3));
}

std::string VisibleText(std::string_view bytes, TextOrigin origin, bool utf8) {
  std::string text;
  AppendVisibleText(text, bytes, origin, utf8);
  return text;
}
