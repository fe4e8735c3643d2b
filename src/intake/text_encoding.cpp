#include "intake/text_encoding.h"

#include <cstdio>

#include "platform/cp437.h"

namespace {

constexpr char kUnknown = '?';
constexpr unsigned char kEscape = 27;
constexpr unsigned char kTab = 9;

// The well-formed UTF-8 sequence at text[i]: its code point and length.
// False for a stray continuation byte, a cut sequence, an overlong form, a
// surrogate and anything past U+10FFFF.
bool Utf8At(std::string_view text, std::size_t i, char32_t& code_point, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return false;
  code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto more = static_cast<unsigned char>(text[i + k]);
    if ((more & 0xC0) != 0x80) return false;
    code_point = (code_point << 6) | (more & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  return code_point >= kLeast[length] && (code_point < 0xD800 || code_point >= 0xE000) &&
         code_point <= 0x10FFFF;
}

bool IsCsiFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool IsCsiBody(unsigned char c) { return c >= 0x20 && c <= 0x3F; }

}  // namespace

const char* EncodingName(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? "utf-8" : "cp437";
}

std::optional<TextEncoding> EncodingNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "cp437") return TextEncoding::kCp437;
  if (lower == "utf-8" || lower == "utf8") return TextEncoding::kUtf8;
  return std::nullopt;
}

EncodingChoice ChooseEncoding(std::string_view bytes, std::optional<TextEncoding> asked) {
  if (asked) return {*asked, std::string(EncodingName(*asked)) + ": asked for"};
  // What follows a ^Z is no part of the text (SourceLines stops there).
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::size_t not_ascii = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t code_point = 0;
    std::size_t length = 0;
    if (!Utf8At(bytes, i, code_point, length)) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "cp437: byte 0x%02X at offset %zu is not part of well-formed UTF-8",
                    static_cast<unsigned char>(bytes[i]), i);
      return {TextEncoding::kCp437, text};
    }
    if (length > 1) ++not_ascii;
    i += length;
  }
  if (not_ascii == 0) return {TextEncoding::kCp437, "cp437: every byte is ASCII"};
  return {TextEncoding::kUtf8, "utf-8: the file is well-formed UTF-8 and " +
                                   std::to_string(not_ascii) +
                                   (not_ascii == 1 ? " character is" : " characters are") +
                                   " not ASCII"};
}

std::string ToCp437(std::string_view line, TextEncoding encoding, int& converted) {
  if (encoding == TextEncoding::kCp437) return std::string(line);
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    char32_t code_point = 0;
    std::size_t length = 0;
    if (!Utf8At(line, i, code_point, length)) {
      out += kUnknown;
      ++converted;
      ++i;
      continue;
    }
    i += length;
    if (length == 1) {
      out += static_cast<char>(code_point);
      continue;
    }
    const int code = UnicodeToCp437(code_point);
    // A glyph CP437 shows for a control code would be that control code in
    // the listing: a separator, a cut, a byte the host acts on.
    if (code < 0 || IsControlByte(static_cast<unsigned char>(code))) {
      out += kUnknown;
      ++converted;
    } else {
      out += static_cast<char>(code);
    }
  }
  return out;
}

std::string WithoutControlBytes(std::string_view text, int& dropped) {
  std::size_t clean = 0;
  while (clean < text.size() && !IsControlByte(static_cast<unsigned char>(text[clean]))) ++clean;
  if (clean == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!IsControlByte(c)) {
      out += static_cast<char>(c);
      continue;
    }
    if (c == kTab) {
      out += ' ';
      continue;
    }
    ++dropped;
    if (c == kEscape && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && IsCsiBody(static_cast<unsigned char>(text[end]))) ++end;
      // An unfinished sequence leaves its text: only the ESC goes.
      if (end < text.size() && IsCsiFinal(static_cast<unsigned char>(text[end]))) i = end;
    }
  }
  return out;
}
