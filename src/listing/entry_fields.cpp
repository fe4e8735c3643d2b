#include "listing/entry_fields.h"

#include "listing/entry_line.h"
#include "listing/sort/sort_keys.h"
#include "platform/calendar.h"

namespace {

// Characters first..first+count-1 (from 1), clipped to the line.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t count) {
  if (first > line.size()) return {};
  return line.substr(first - 1, count);
}

// Two decimal digits.
bool TwoDigits(std::string_view s, int& value) {
  if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
  value = (s[0] - '0') * 10 + (s[1] - '0');
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::string_view SizeField(std::string_view entry) {
  return Columns(entry, kSizeColumn, kSizeWidth);
}

bool IsOfflineEntry(std::string_view entry) { return IsOfflineField(SizeField(entry)); }

int64_t EntryBytes(std::string_view entry) { return SizeValue(SizeField(entry)); }

std::string_view DateField(std::string_view entry) {
  return Columns(entry, kDateColumn, kDateWidth);
}

int64_t CalendarDate::DayNumber() const { return DaysFromCivil(year, month, day); }

std::optional<CalendarDate> EntryDate(std::string_view entry) {
  const std::string_view field = DateField(entry);
  CalendarDate date;
  int year = 0;
  if (field.size() != 8 || field[2] != '-' || field[5] != '-' ||
      !TwoDigits(field.substr(0, 2), date.month) || !TwoDigits(field.substr(3, 2), date.day) ||
      !TwoDigits(field.substr(6, 2), year))
    return std::nullopt;
  date.year = year < 80 ? 2000 + year : 1900 + year;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
  const int last = kDays[date.month - 1] + (date.month == 2 && IsLeapYear(date.year) ? 1 : 0);
  if (date.day > last) return std::nullopt;
  return date;
}

void DescriptionLines(std::string_view entry, std::vector<std::string_view>& lines) {
  lines.clear();
  if (entry.size() < kDescriptionColumn) return;
  std::string_view rest = entry.substr(kDescriptionColumn - 1);
  for (;;) {
    const std::size_t separator = rest.find(kDescriptionSeparator);
    lines.push_back(rest.substr(0, separator));
    if (separator == std::string_view::npos) return;
    rest.remove_prefix(separator + 1);
  }
}
