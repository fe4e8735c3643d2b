#include "text/format.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(TrimBoth, RemovesSpacesAtBothEndsOnly) {
  const TextCase cases[] = {
      {"", ""},     {"    ", ""}, {" a b ", "a b"}, {"abc", "abc"}, {"\tabc \t", "\tabc \t"},
      {"  x", "x"}, {"x  ", "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrimBoth(c.input).str(), c.expected) << "[" << c.input << "]";
}

TEST(TrimRight, RemovesTheTrailingRunOfSpacesAndNuls) {
  using namespace std::string_literals;
  const TextCase cases[] = {
      {"FILE.ZIP  \0\0 \0"s, "FILE.ZIP"},
      {"A\0B  "s, "A\0B"s},
      {"  lead"s, "  lead"},
      {"\0 \0"s, ""},
      {""s, ""},
      {"tab\t "s, "tab\t"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrimRight(c.input).str(), c.expected) << "[" << c.input << "]";
}

TEST(Padding, FillsUpToTheWidthAndLeavesLongerTextAlone) {
  EXPECT_EQ(PadLeft("1,234", 9, ' '), "    1,234");
  EXPECT_EQ(PadRight("ABCDEFGHIJKLM", 12, ' '), "ABCDEFGHIJKLM");
  EXPECT_EQ(PadLeft("ABCDEFGHIJKLM", 12, ' '), "ABCDEFGHIJKLM");
  EXPECT_EQ(PadRight("ab", 5, '.'), "ab...");
  EXPECT_EQ(PadLeft("", 3, '0'), "000");
  EXPECT_EQ(PadRight("x", 0, '.'), "x");
  EXPECT_EQ(PadRight("", 255, '-').size(), 255u);
  EXPECT_EQ(PadLeft("", 255, '-').size(), 255u);
}

TEST(CentreText, PutsTheOddFillOnTheRightAndCutsBothEndsWhenTooLong) {
  struct Case {
    std::string text;
    int width;
    char fill;
    std::string expected;
  } const cases[] = {
      {"abcd", 7, '.', ".abcd.."},
      {"abc", 7, '.', "..abc.."},
      {"abcdefgh", 4, '.', "cdef"},
      {"abcdefghi", 4, '.', "cdef"},
      {"abc", 0, '.', ""},
      {"", 0, '.', ""},
      {"same", 4, '.', "same"},
      {"", 3, '-', "---"},
      {"Does Not Exist!", 37, ' ', std::string(11, ' ') + "Does Not Exist!" + std::string(11, ' ')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CentreText(c.text, c.width, c.fill).str(), c.expected) << c.text << " in " << c.width;
}

TEST(CapitaliseWords, UppersTheFirstLetterAfterSpaceOrSeparatorOnly) {
  const TextCase cases[] = {
      {"hELLO wORLD", "HELLO WORLD"},
      {"o'neil x-ray", "O'neil X-ray"},
      {"first\x02second line", "First\x02Second Line"},
      {"\x82t\xE9 ok", "\x82t\xE9 Ok"},
      {"  two  spaces", "  Two  Spaces"},
      {"1st place", "1st Place"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CapitaliseWords(c.input).str(), c.expected) << c.input;
}

TEST(NumberText, IsPlainSignedDecimal) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-12), "-12");
  EXPECT_EQ(NumberText(2147483647), "2147483647");
  EXPECT_EQ(NumberText(INT32_MIN), "-2147483648");
}

TEST(ThousandsText, GroupsByThreeAndPrefixesSmallValues) {
  struct Case {
    uint32_t value;
    std::string expected;
  } const cases[] = {
      {0, "0,0"},
      {5, "0,5"},
      {999, "0,999"},
      {1000, "1,000"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {2147483647, "2,147,483,647"},
      {9999999, "9,999,999"},
      {4294967295u, "4,294,967,295"},
  };
  for (const auto& c : cases) EXPECT_EQ(ThousandsText(c.value).str(), c.expected) << c.value;
}

TEST(TwoDigitAndHourText, FillOneDigitValues) {
  EXPECT_EQ(TwoDigitText(7), "07");
  EXPECT_EQ(TwoDigitText(0), "00");
  EXPECT_EQ(TwoDigitText(12), "12");
  EXPECT_EQ(HourText(7), " 7");
  EXPECT_EQ(HourText(12), "12");
}

class ClockFormat : public ::testing::Test {
 protected:
  void TearDown() override { UseSystemClock(); }
};

TEST_F(ClockFormat, ShortDateIsMonthDayTwoDigitYear) {
  struct Case {
    int year, month, day;
    std::string expected;
  } const cases[] = {
      {1996, 7, 3, "07-03-96"},
      {2000, 1, 1, "01-01-00"},
      {1999, 12, 31, "12-31-99"},
      {2026, 11, 9, "11-09-26"},
  };
  for (const auto& c : cases) {
    SetFixedClock(c.year, c.month, c.day, 10, 0, 0);
    EXPECT_EQ(ShortDate().str(), c.expected);
  }
}

TEST_F(ClockFormat, LongDateUsesTheRightOrdinalSuffix) {
  struct Case {
    int year, month, day;
    std::string expected;
  } const cases[] = {
      {1996, 7, 3, "Wed. July 3rd, 1996"},        {1997, 12, 11, "Thu. December 11th, 1997"},
      {2000, 2, 22, "Tue. February 22nd, 2000"},  {1996, 7, 1, "Mon. July 1st, 1996"},
      {1996, 7, 2, "Tue. July 2nd, 1996"},        {1996, 7, 4, "Thu. July 4th, 1996"},
      {1996, 7, 12, "Fri. July 12th, 1996"},      {1996, 7, 13, "Sat. July 13th, 1996"},
      {1996, 7, 20, "Sat. July 20th, 1996"},      {1996, 7, 21, "Sun. July 21st, 1996"},
      {1996, 7, 23, "Tue. July 23rd, 1996"},      {1996, 7, 24, "Wed. July 24th, 1996"},
      {1996, 7, 30, "Tue. July 30th, 1996"},      {1996, 7, 31, "Wed. July 31st, 1996"},
      {2025, 9, 24, "Wed. September 24th, 2025"},
  };
  for (const auto& c : cases) {
    SetFixedClock(c.year, c.month, c.day, 10, 0, 0);
    EXPECT_EQ(LongDate().str(), c.expected);
  }
}

TEST_F(ClockFormat, ClockShowsTwelveHourTimeWithABlinkingColon) {
  struct Case {
    int hour, minute, second, hundredths;
    std::string expected;
  } const cases[] = {
      {13, 5, 9, 20, " 1:05 09 pm"},   {13, 5, 9, 70, " 1 05 09 pm"},   {0, 0, 0, 0, "12:00 00 am"},
      {12, 30, 45, 10, "12:30 45 pm"}, {12, 0, 0, 0, "12:00 00 pm"},    {9, 0, 0, 0, " 9:00 00 am"},
      {11, 59, 59, 49, "11:59 59 am"}, {23, 59, 59, 50, "11 59 59 pm"},
  };
  for (const auto& c : cases) {
    SetFixedClock(1996, 7, 3, c.hour, c.minute, c.second, c.hundredths);
    EXPECT_EQ(ClockText().str(), c.expected);
    EXPECT_EQ(ClockText().size(), 11u);
  }
}

}  // namespace
