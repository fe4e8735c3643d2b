/*
 * Holds the low-level text rules the record and index code build on. Escaping removes TAB and line
 * ends from values, which is what lets a line be split at every TAB before any value is unescaped;
 * undoing the escapes first would break fields apart.
 */
#include "journal/journal_text.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : value) {
    // Where char is signed, bytes from 128 up would be negative and pass the test for below 32. A
    // TAB (9) becomes "%09" and '%' (37) becomes "%25".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == '%') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
}

bool Unescape(std::string_view escaped, std::string& value) {
  value.clear();
  value.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c != '%') {
      value += c;
      continue;
    }
    // Two digits must follow the '%'; "ab%4" is refused, with value left holding "ab".
    if (i + 2 >= escaped.size()) return false;
    const int high = HexDigit(escaped[i + 1]), low = HexDigit(escaped[i + 2]);
    if (high < 0 || low < 0) return false;
    value += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  for (;;) {
    // An empty line gives one empty field, so the result is never empty.
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  return fields;
}

Field SplitField(std::string_view field) {
  // Only the first '=' divides, so a value may hold more of them unescaped.
  const std::size_t equals = field.find('=');
  if (equals == std::string_view::npos) return {field, {}, false};
  return {field.substr(0, equals), field.substr(equals + 1), true};
}

bool ParseUnsigned(std::string_view text, uint64_t& number) {
  // Nineteen digits always fit in 64 unsigned bits, so the sum below cannot overflow.
  if (text.empty() || text.size() > 19) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool ParseInt(std::string_view text, int64_t& number) {
  const bool negative = !text.empty() && text[0] == '-';
  uint64_t magnitude = 0;
  // Parsed into a local, so number keeps its value on failure. A lone "-" leaves no digits and
  // fails.
  if (!ParseUnsigned(negative ? text.substr(1) : text, magnitude)) return false;
  number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool ParseHex(std::string_view text, uint64_t& number) {
  // Sixteen digits of four bits fill the number exactly; leading zeros count towards the limit.
  if (text.empty() || text.size() > 16) return false;
  number = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    number = number * 16 + static_cast<uint64_t>(digit);
  }
  return true;
}

std::string HexText(uint64_t number) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, four bits a step, and always gives 16 digits: 255 becomes
  // "00000000000000ff".
  for (int i = 15; i >= 0; --i, number >>= 4) text[static_cast<std::size_t>(i)] = kHex[number & 15];
  return text;
}
