// The fields of an entry line as the file lists read them: the size field
// as bytes, the date as a calendar day, the description as its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Columns 13-21 as far as the line reaches.
std::string_view SizeField(std::string_view entry);
// True when the size field is one of the OFFLINE forms.
bool IsOfflineEntry(std::string_view entry);
// The size field as a number of bytes (SizeValue: a K, M or G counts KiB,
// MiB or GiB).
int64_t EntryBytes(std::string_view entry);

// Columns 24-31 as far as the line reaches.
std::string_view DateField(std::string_view entry);

struct CalendarDate {
  int year = 0, month = 0, day = 0;
  // Days from 1970-01-01 (DaysFromCivil): one day later is one more.
  int64_t DayNumber() const;
};
// The date in columns 24-31, MM-DD-YY with the year by the calendar rule
// (below 80 is 20YY, else 19YY); nothing when it is no date of the
// calendar (a month 13, 02-30-97, letters).
std::optional<CalendarDate> EntryDate(std::string_view entry);

// The description's lines: the text from column 34 split at every
// separator, which is not part of any line. None when the line ends before
// column 34.
void DescriptionLines(std::string_view entry, std::vector<std::string_view>& lines);
