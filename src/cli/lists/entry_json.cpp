#include "cli/lists/entry_json.h"

#include <charconv>
#include <cstring>
#include <string>

#include "listing/entry_fields.h"
#include "listing/entry_file.h"

namespace {

char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* PutNumber(char* at, int64_t value) { return std::to_chars(at, at + 24, value).ptr; }

char* PutTwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
  return at + 2;
}

// "1996-05-17" (quoted), or null for no date. The year of an entry's date
// is 1980-2079.
char* PutDate(char* at, std::string_view entry) {
  const auto date = EntryDate(entry);
  if (!date) return Put(at, "null");
  *at++ = '"';
  at = PutTwoDigits(at, date->year / 100);
  at = PutTwoDigits(at, date->year % 100);
  *at++ = '-';
  at = PutTwoDigits(at, date->month);
  *at++ = '-';
  at = PutTwoDigits(at, date->day);
  *at++ = '"';
  return at;
}

std::string_view TrimmedRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

}  // namespace

void WriteEntryObject(JsonWriter& json, int area_number, std::string_view entry, int64_t size,
                      std::vector<std::string_view>& lines, std::string_view long_name) {
  DescriptionLines(entry, lines);
  std::string long_name_json;
  if (!long_name.empty()) AppendJsonString(long_name_json, long_name);
  // Each byte of the line takes at most six bytes: three of a glyph, or a
  // separator's closing quote, comma and opening quote; the rest is the
  // names, the numbers and the brackets.
  char* const start = json.RawValue(6 * entry.size() + 160 + long_name_json.size());
  char* at = start;
  if (area_number > 0) {
    at = Put(at, "{\"area\":");
    at = PutNumber(at, area_number);
    at = Put(at, ",\"name\":");
  } else {
    at = Put(at, "{\"name\":");
  }
  at = WriteCp437JsonString(at, EntryNameOf(entry));
  if (!long_name_json.empty()) {
    at = Put(at, ",\"long_name\":");
    at = Put(at, long_name_json);
  }
  at = Put(at, ",\"size\":");
  at = size < 0 ? Put(at, "null") : PutNumber(at, size);
  at = Put(at, ",\"date\":");
  at = PutDate(at, entry);
  at = Put(at, ",\"description\":[");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) *at++ = ',';
    at = WriteCp437JsonString(at, TrimmedRight(lines[i]));
  }
  at = Put(at, "]}");
  json.RawWritten(static_cast<std::size_t>(at - start));
}
