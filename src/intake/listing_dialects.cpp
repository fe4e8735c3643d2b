#include "intake/listing_dialects.h"

#include <cstring>
#include <string>

#include "intake/text_encoding.h"
#include "listing/entry_file.h"
#include "listing/entry_line.h"

namespace {

constexpr const char* kDialectNames[] = {"files-bbs", "files-bbs-sized", "descript-ion",
                                         "sffiles-bbs"};

constexpr char kQuote = '"';
constexpr char kOtherProgramMark = 4;
// A two-digit year below this is in the 2000s, as in the listing's dates.
constexpr int kCenturyPivot = 80;
// Past this many digits a size column is a number of something else.
constexpr std::size_t kMaxSizeDigits = 15;
constexpr std::size_t kMaxCounterDigits = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' '; }

std::size_t SkipBlanks(std::string_view line, std::size_t i) {
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i;
}

std::size_t TokenEnd(std::string_view line, std::size_t i) {
  while (i < line.size() && !IsBlank(line[i])) ++i;
  return i;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsRulerChar(unsigned char c) {
  return std::strchr("-=_~*+|#", c) != nullptr || (c >= 0xB0 && c <= 0xDF) || c == 0xF0 ||
         c == 0xFE;
}

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(static_cast<char>(c)) ||
         c >= 128 || std::strchr("_$!%&'(){}@^`~", c) != nullptr;
}

bool IsFilesBbsName(std::string_view token) {
  if (token.empty() || token.size() > 255) return false;
  if (!IsNameStart(static_cast<unsigned char>(token[0]))) return false;
  if (std::strchr(".,:;", token.back()) != nullptr) return false;
  const bool dotted = token.find('.') != std::string_view::npos;
  for (char ch : token) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 127 || std::strchr("\"*?<>|", c) != nullptr) return false;
    if (!dotted && c >= 'a' && c <= 'z') return false;
  }
  return true;
}

// Digits only, 1 to max_digits of them, as a number.
bool Digits(std::string_view s, std::size_t min_digits, std::size_t max_digits, int& value) {
  if (s.size() < min_digits || s.size() > max_digits) return false;
  value = 0;
  for (char c : s) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::optional<CalendarDate> OnTheCalendar(int year, int month, int day) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  if (day > kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0)) return std::nullopt;
  CalendarDate date;
  date.year = year;
  date.month = month;
  date.day = day;
  return date;
}

// "[12]", "[ 3]", "[0]" at line[i]: the offset past it, or i.
std::size_t SkipCounter(std::string_view line, std::size_t i) {
  if (i >= line.size() || line[i] != '[') return i;
  std::size_t k = SkipBlanks(line, i + 1);
  const std::size_t digits = k;
  while (k < line.size() && IsDigit(line[k])) ++k;
  if (k == digits || k - digits > kMaxCounterDigits) return i;
  k = SkipBlanks(line, k);
  if (k >= line.size() || line[k] != ']') return i;
  return k + 1;
}

}  // namespace

const char* DialectName(ImportDialect dialect) {
  return kDialectNames[static_cast<int>(dialect)];
}

std::optional<ImportDialect> DialectNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (ImportDialect dialect : kImportDialects)
    if (lower == DialectName(dialect)) return dialect;
  return std::nullopt;
}

bool IsBlankLine(std::string_view line) { return TrimBlanks(line).empty(); }

bool IsRuler(std::string_view line) {
  std::size_t marks = 0;
  for (char ch : line) {
    if (IsBlank(ch)) continue;
    if (!IsRulerChar(static_cast<unsigned char>(ch))) return false;
    ++marks;
  }
  return marks >= 3;
}

std::optional<uint64_t> SizeToken(std::string_view token) {
  uint64_t unit = 1;
  if (!token.empty() && (token.back() == 'B' || token.back() == 'b') && token.size() > 1 &&
      !IsDigit(token[token.size() - 2]))
    token.remove_suffix(1);
  if (!token.empty()) {
    switch (token.back()) {
      case 'K': case 'k': unit = 1ull << 10; break;
      case 'M': case 'm': unit = 1ull << 20; break;
      case 'G': case 'g': unit = 1ull << 30; break;
      default: break;
    }
    if (unit != 1) token.remove_suffix(1);
  }
  if (token.empty() || !IsDigit(token[0])) return std::nullopt;
  // Grouped: one to three digits, then groups of exactly three, each after
  // the same separator.
  const std::size_t separator_at = token.find_first_of(",.");
  if (separator_at != std::string_view::npos && separator_at > 3) return std::nullopt;
  const char separator = separator_at == std::string_view::npos ? 0 : token[separator_at];
  uint64_t value = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const char c = token[i];
    if (separator && i >= separator_at && (i - separator_at) % 4 == 0) {
      if (c != separator || i + 4 > token.size()) return std::nullopt;
      continue;
    }
    if (!IsDigit(c) || ++digits > kMaxSizeDigits) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT64_MAX / unit) return std::nullopt;
  return value * unit;
}

bool DateToken(std::string_view token, std::optional<CalendarDate>& date) {
  date.reset();
  const std::size_t first = token.find_first_of("-/");
  if (first == std::string_view::npos) return false;
  const char separator = token[first];
  const std::size_t second = token.find(separator, first + 1);
  if (second == std::string_view::npos || token.find_first_of("-/", second + 1) != std::string_view::npos)
    return false;
  const std::string_view a = token.substr(0, first), b = token.substr(first + 1, second - first - 1),
                         c = token.substr(second + 1);
  int year = 0, month = 0, day = 0;
  if (Digits(a, 4, 4, year)) {
    if (!Digits(b, 1, 2, month) || !Digits(c, 1, 2, day)) return false;
  } else {
    if (!Digits(a, 1, 2, month) || !Digits(b, 1, 2, day)) return false;
    if (Digits(c, 2, 2, year))
      year += year < kCenturyPivot ? 2000 : 1900;
    else if (!Digits(c, 4, 4, year))
      return false;
  }
  date = OnTheCalendar(year, month, day);
  return true;
}

std::optional<NameLine> ReadNameLine(std::string_view line, ColumnsAllowed columns) {
  const std::size_t name_end = TokenEnd(line, 0);
  if (!IsFilesBbsName(line.substr(0, name_end))) return std::nullopt;
  NameLine read;
  read.name = line.substr(0, name_end);
  std::size_t i = SkipBlanks(line, name_end);
  read.blanks_after_name = i - name_end;
  for (int column = 0; column < 2 && i < line.size() && read.blanks_after_name > 0; ++column) {
    const std::size_t end = TokenEnd(line, i);
    const std::string_view token = line.substr(i, end - i);
    std::optional<uint64_t> size;
    std::optional<CalendarDate> date;
    if (columns.size && !read.has_size && (size = SizeToken(token))) {
      read.has_size = true;
      read.size = *size;
    } else if (columns.date && !read.has_date && DateToken(token, date)) {
      read.has_date = true;
      read.date = date;
      read.size_first = read.has_size;
    } else {
      break;
    }
    i = SkipBlanks(line, end);
  }
  if (i > name_end) {
    const std::size_t after = SkipCounter(line, i);
    if (after != i) {
      read.counter = true;
      i = SkipBlanks(line, after);
    }
  }
  read.description_column = i;
  read.description = TrimBlanks(line.substr(i));
  return read;
}

std::optional<std::string_view> ContinuationText(std::string_view line,
                                                 std::size_t description_column) {
  const std::size_t text = SkipBlanks(line, 0);
  if (text == 0) return std::nullopt;
  if (text < line.size() && std::strchr("|+>", line[text]) != nullptr)
    return TrimBlanks(line.substr(text + 1));
  if (text >= description_column && text < line.size()) return TrimBlanks(line.substr(text));
  return std::nullopt;
}

std::optional<DescriptIonLine> ReadDescriptIonLine(std::string_view line) {
  if (line.empty() || IsBlank(line[0])) return std::nullopt;
  DescriptIonLine read;
  std::size_t after_name = 0;
  if (line[0] == kQuote) {
    const std::size_t close = line.find(kQuote, 1);
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    if (close + 1 < line.size() && !IsBlank(line[close + 1]) && line[close + 1] != kOtherProgramMark)
      return std::nullopt;
    read.name = line.substr(1, close - 1);
    read.quoted = true;
    after_name = close + 1;
  } else {
    while (after_name < line.size() && !IsBlank(line[after_name]) &&
           line[after_name] != kOtherProgramMark)
      ++after_name;
    read.name = line.substr(0, after_name);
    if (read.name.empty()) return std::nullopt;
  }
  for (char c : read.name)
    if (IsControlByte(static_cast<unsigned char>(c))) return std::nullopt;
  std::string_view rest = line.substr(after_name);
  const std::size_t mark = rest.find(kOtherProgramMark);
  if (mark != std::string_view::npos) {
    read.other_data = true;
    rest = rest.substr(0, mark);
  }
  read.blanks_after_name = SkipBlanks(rest, 0);
  read.description = TrimBlanks(rest);
  return read;
}

bool IsOwnEntryLine(std::string_view line) {
  if (line.empty() || IsBlank(line[0]) || !IsEntryLine(line)) return false;
  const std::string_view name = EntryNameOf(line);
  if (name.empty()) return false;
  for (char c : name)
    if (IsControlByte(static_cast<unsigned char>(c))) return false;
  const std::string_view date = DateField(line);
  if (date.size() != static_cast<std::size_t>(kDateWidth)) return false;
  for (std::size_t i = 0; i < date.size(); ++i)
    if (i == 2 || i == 5 ? date[i] != '-' : !IsDigit(date[i])) return false;
  return true;
}
