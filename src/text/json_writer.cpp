/*
 * Builds compact JSON by appending to a string. Open, Key and the value writers first call
 * BeforeValue, which puts in a comma where needed from two pieces of state: a stack with one flag
 * per open bracket and a mark that a key was just written.
 */
#include "text/json_writer.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 character at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length;
  char32_t least;
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto more = static_cast<unsigned char>(text[i + k]);
    if ((more & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (more & 0x3F);
  }
  // Catches overlong forms such as E0 80 80, which decodes to 0 from three bytes.
  if (code_point < least || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point < 0xE000) return 0;
  return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else if (std::size_t length = Utf8Length(text, i)) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // One byte at a time, so E2 82 41 gives two replacement marks and keeps the A.
      ++i;
    }
  }
  out += '"';
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    // A value after its key takes no comma; Key has already dealt with the one before the member.
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  first_.push_back(true);
}

void JsonWriter::Close(char bracket) {
  out_ += bracket;
  first_.pop_back();
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  AppendJsonString(out_, name);
  out_ += ':';
  after_key_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  AppendJsonString(out_, text);
}

void JsonWriter::Number(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}
