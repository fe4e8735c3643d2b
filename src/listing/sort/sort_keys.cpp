#include "listing/sort/sort_keys.h"

#include <cstdint>
#include <string_view>

#include "platform/calendar.h"

namespace {

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// True when the text is a whole decimal number, and its value.
bool ParseNumber(std::string_view s, int64_t& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return false;
  }
  v = negative ? -v : v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  value = v;
  return true;
}

// Characters first..first+count-1 (from 1), clipped to the text.
std::string_view Part(std::string_view s, std::size_t first, std::size_t count) {
  if (first > s.size()) return {};
  return s.substr(first - 1, count);
}

}  // namespace

int32_t TextToNumber(const Text& text) {
  int64_t value = 0;
  return ParseNumber(text.view(), value) ? static_cast<int32_t>(value) : 0;
}

int CompareLines(std::string_view a, std::string_view b) {
  // Both texts end in a 0, which sorts below every character.
  const std::size_t end = a.size();
  std::size_t i = 0;
  unsigned char x = 0, y = 0;
  for (; i <= end; ++i) {
    x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (x != y) break;
  }
  if (i > end) return 0;
  if (Upper(x) == Upper(y)) return x < y ? -1 : 1;
  return Upper(x) < Upper(y) ? -1 : 1;
}

int64_t SizeValue(std::string_view text) {
  // Far beyond any size field; keeps the arithmetic inside 64 bits.
  constexpr uint64_t kLimit = 1'000'000'000'000'000ULL;
  uint64_t value = 0;
  bool digits = false;
  // Every digit counts, wherever it stands (a comma or a space between
  // digits is dropped); no branch on which bytes are digits.
  for (const char c : text) {
    const auto digit = static_cast<uint64_t>(static_cast<unsigned char>(c) - '0');
    const bool is_digit = digit < 10;
    digits |= is_digit;
    const uint64_t next = value * 10 + digit;
    value = is_digit && value < kLimit ? next : value;
  }
  if (!digits) return 0;
  // The compact form of a large size: digits and then K, M or G, as the
  // size field is written; any other letter is dropped like a comma. The
  // last byte that is no space and the byte before it:
  std::size_t last = text.size();
  while (last > 0 && text[last - 1] == ' ') --last;
  const char letter = text[last - 1];  // a digit stands in text, so last > 0
  const char before = last >= 2 ? text[last - 2] : 0;
  int64_t unit = 1;
  if (before >= '0' && before <= '9') {
    if (letter == 'K') unit = 1LL << 10;
    if (letter == 'M') unit = 1LL << 20;
    if (letter == 'G') unit = 1LL << 30;
  }
  const auto signed_value = static_cast<int64_t>(value);
  return signed_value > INT64_MAX / unit ? INT64_MAX : signed_value * unit;
}

int32_t DateValueOf(std::string_view text) {
  int64_t m = 0, d = 0, y = 0;
  ParseNumber(Part(text, 1, 2), m);
  ParseNumber(Part(text, 4, 2), d);
  int64_t year = 0;
  if (ParseNumber(Part(text, 7, 2), y)) year = y < 80 ? 2000 + y : 1900 + y;
  // Months outside 1-12 still order by their number within the year.
  int64_t month_start;
  if (m < 1)
    month_start = DaysFromCivil(year, 1, 1) + (m - 1) * 31;
  else if (m > 12)
    month_start = DaysFromCivil(year + 1, 1, 1) + (m - 13) * 31;
  else
    month_start = DaysFromCivil(year, m, 1);
  return static_cast<int32_t>(month_start + d - 1);
}

int32_t DateValue(const Text& text) { return DateValueOf(text.view()); }
