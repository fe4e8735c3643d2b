#include "listing/sort/sort_keys.h"

#include <gtest/gtest.h>

TEST(SortKeys, CompareLinesIgnoresCaseUntilTheFirstDifference) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"ABC", "abd", -1}, {"abc", "ABD", 1},  {"ABC", "ABC", 0},  {"AB", "ABC", -1},
      {"ABC", "AB", 1},   {"", "", 0},        {"", "A", -1},      {"a", "B", -1},
      {"B", "a", 1},      {"ABC", "abc", -1}, {"abc", "ABC", 1},  {"A_", "Aa", 1},
      {"Z", "a", 1},      {"[", "a", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareLines(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(SortKeys, TextToNumber) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"12", 12},   {"  12", 12}, {"-12", -12},  {"+7", 7},  {"", 0},
               {"12 ", 0},   {"1a", 0},    {"--1", 0},    {"-", 0},   {"2147483647", 2147483647},
               {"2147483648", 0}, {"-2147483648", INT32_MIN}, {"05", 5}};
  for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << c.text;
}

TEST(SortKeys, SizeValueKeepsDigitsAndUnderstandsTheCompactForm) {
  struct Case {
    const char* field;
    int64_t value;
  } cases[] = {{"    0,512", 512},       {"1,234,567", 1234567}, {"  OFFLINE", 0},
               {"", 0},                  {" 10000000", 10000000}, {"999999999", 999999999},
               {"  976563K", 976563LL * 1024}, {"   97657M", 97657LL << 20},
               {"       2G", 2LL << 30}, {"      0,0", 0},
               // Only an upper-case unit right after the digits is one.
               {"    4 Meg", 4},         {"       2g", 2},         {"     12 K", 12},
               // Digits anywhere count; the unit is the last byte that is
               // no space, right after a digit.
               {"1 2,3", 123},           {"K", 0},                {" 5K  ", 5LL << 10},
               {"K5", 5},
               // Far past any size field the digits stop counting.
               {"1234567890123456789", 1234567890123456LL},
               {"\xB5" "7\0", 7}};
  for (const Case& c : cases) EXPECT_EQ(SizeValue(c.field), c.value) << c.field;
}

TEST(SortKeys, DatesAreCalendarDayNumbers) {
  // One day later is one more, across months, years and the century.
  const char* consecutive[][2] = {
      {"12-31-95", "01-01-96"}, {"12-31-96", "01-01-97"}, {"01-31-96", "02-01-96"},
      {"02-28-96", "02-29-96"}, {"02-29-96", "03-01-96"}, {"02-28-97", "03-01-97"},
      {"12-31-99", "01-01-00"}, {"02-28-00", "02-29-00"}};
  for (auto& pair : consecutive)
    EXPECT_EQ(DateValue(pair[1]) - DateValue(pair[0]), 1) << pair[0] << " " << pair[1];
  // Two-digit years below 80 are this century: 01-15-00 after every 1980s-90s date.
  EXPECT_GT(DateValue("01-15-00"), DateValue("12-31-99"));
  EXPECT_GT(DateValue("01-01-79"), DateValue("12-31-99"));
  EXPECT_LT(DateValue("01-01-80"), DateValue("01-01-81"));
  EXPECT_EQ(DateValue("01-01-70") - DateValue("12-31-69"), 1);
}

TEST(SortKeys, DatePartsThatAreNoNumbersCountAsZero) {
  EXPECT_EQ(DateValue("xx-01-96"), DateValue("00-01-96"));
  EXPECT_EQ(DateValue("05-xx-96"), DateValue("05-00-96"));
  EXPECT_EQ(DateValue("05-00-96") + 1, DateValue("05-01-96"));
  // A year that is no number sorts before every real date.
  EXPECT_LT(DateValue("05-17-xx"), DateValue("01-01-80"));
  EXPECT_LT(DateValue(""), DateValue("01-01-80"));
  EXPECT_EQ(DateValue("05-17-xx"), DateValue("05-17"));
}
