/*
 * Turns text, numbers and clock readings into the fixed shapes the screens need. The number
 * helpers feed the date and clock forms, and those take a single reading from Now per call, so
 * their fields belong to the same moment.
 */
#include "text/format.h"

#include <string>

#include "platform/clock.h"

namespace {

// Indexed by the clock's day of the week, 0 = Sunday.
constexpr const char* DayNames[7] = {"Sun.", "Mon.", "Tue.", "Wed.", "Thu.", "Fri.", "Sat."};
// Indexed by month, 1 = January; entry 0 is never shown.
constexpr const char* MonthNames[13] = {"",        "January",  "February", "March",  "April",
                                        "May",     "June",     "July",     "August", "September",
                                        "October", "November", "December"};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// 11, 12 and 13 take the default, so they give 11th, 12th and 13th.
Text DayOrdinalSuffix(int day) {
  switch (day) {
    case 1:
    case 21:
    case 31:
      return "st";
    case 2:
    case 22:
      return "nd";
    case 3:
    case 23:
      return "rd";
    default:
      return "th";
  }
}

}  // namespace

Text TrimBoth(const Text& text) {
  std::string_view s = text.view();
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return Text(s);
}

Text TrimRight(const Text& text) {
  std::string_view s = text.view();
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return Text(s);
}

Text PadRight(const Text& text, int width, char fill) {
  Text result = text;
  // Text holds at most kMaxLength characters, so without the second test a larger width would loop
  // forever.
  while (static_cast<int>(result.size()) < width && result.size() < Text::kMaxLength)
    result += fill;
  return result;
}

Text PadLeft(const Text& text, int width, char fill) {
  // A text that is already wide enough is returned whole, not cut; this also covers a negative
  // width, which must not reach the unsigned cast below.
  if (static_cast<int>(text.size()) >= width) return text;
  return Text(static_cast<std::size_t>(width) - text.size(), fill) + text;
}

Text CentreText(const Text& text, int width, char fill) {
  if (width <= 0) return Text();
  const std::size_t w = static_cast<std::size_t>(width), l = text.size();
  // Cuts evenly from both ends: "abcde" in width 2 skips (5 - 2) / 2 = 1 and gives "bc".
  if (l > w) return Text(text.view().substr((l - w) / 2, w));
  std::string result(w, fill);
  result.replace((w - l) / 2, l, text.str());
  return Text(result);
}

Text CapitaliseWords(const Text& text) {
  Text result = text;
  for (std::size_t i = 0; i < result.size(); ++i) {
    // Code 2 joins the lines of a description, so it starts a word as well.
    if (i == 0 || result[i - 1] == ' ' || result[i - 1] == '\x02')
      result.Set(i, UpperAscii(result[i]));
  }
  return result;
}

Text NumberText(int32_t value) { return Text(std::to_string(value)); }

Text ThousandsText(uint32_t value) {
  const std::string digits = std::to_string(value);
  std::string result;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: 1234567 gets them at i = 1
    // and i = 4, for 1,234,567. The i > 0 test keeps one from leading 123456.
    if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
    result += digits[i];
  }
  // Small figures keep the "0," the size column has always shown; the
  // number is not zero-filled ("0,5", not "0,005").
  if (value < 1000) result = "0," + result;
  return Text(result);
}

Text TwoDigitText(int value) {
  Text digits = NumberText(value);
  return digits.size() == 1 ? "0" + digits : digits;
}

Text HourText(int value) {
  Text digits = NumberText(value);
  return digits.size() == 1 ? " " + digits : digits;
}

Text ShortDate() {
  const ClockReading now = Now();
  const Text year = NumberText(now.year);
  // Copy counts from 1, so it takes "96" out of "1996".
  return TwoDigitText(now.month) + "-" + TwoDigitText(now.day) + "-" + year.Copy(3, 2);
}

Text LongDate() {
  const ClockReading now = Now();
  // A day or month out of range falls back to entry 0, Sunday or an empty name, instead of reading
  // past the tables.
  const int dow = (now.day_of_week >= 0 && now.day_of_week < 7) ? now.day_of_week : 0;
  const int month = (now.month >= 1 && now.month <= 12) ? now.month : 0;
  return Text(DayNames[dow]) + " " + MonthNames[month] + " " + NumberText(now.day) +
         DayOrdinalSuffix(now.day) + ", " + NumberText(now.year);
}

Text ClockText() {
  const ClockReading now = Now();
  const char* marker = now.hour < 12 ? "am" : "pm";
  int shown = now.hour;
  // Hour 0 shows as 12 am, 12 stays 12 pm and 13 becomes 1 pm.
  if (shown == 0) shown = 12;
  if (shown > 12) shown -= 12;
  // Redrawn on every wait, the separator makes the clock blink by half seconds.
  const char separator = now.hundredths < 50 ? ':' : ' ';
  // Two characters for each field keep the result at 11, so the clock stays in the same columns as
  // the hour changes.
  return HourText(shown) + separator + TwoDigitText(now.minute) + " " + TwoDigitText(now.second) +
         " " + marker;
}
