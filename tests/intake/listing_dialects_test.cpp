#include "intake/listing_dialects.h"

#include <gtest/gtest.h>

#include <string>

TEST(ListingDialects, SizeColumns) {
  struct Case {
    const char* token;
    std::optional<uint64_t> bytes;
  } cases[] = {
      {"0", 0},
      {"512", 512},
      {"12,345", 12345},
      {"1,234,567", 1234567},
      {"1.234.567", 1234567},
      {"1234567", 1234567},
      {"120K", 120 * 1024},
      {"12KB", 12 * 1024},
      {"3M", 3ull << 20},
      {"2g", 2ull << 30},
      {"999999999999999", 999999999999999ull},
      {"1,23", std::nullopt},
      {"1,2345", std::nullopt},
      {"1234,567", std::nullopt},
      {"1,234.567", std::nullopt},
      {",123", std::nullopt},
      {"1.5M", std::nullopt},
      {"12B", std::nullopt},
      {"K", std::nullopt},
      {"OFFLINE", std::nullopt},
      {"05-17-96", std::nullopt},
      {"1000000000000000", std::nullopt},
      {"99999999999999G", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeToken(c.token), c.bytes) << c.token;
}

TEST(ListingDialects, DateColumns) {
  struct Case {
    const char* token;
    bool shaped;
    int year, month, day;  // year 0: off the calendar
  } cases[] = {
      {"05-17-96", true, 1996, 5, 17},
      {"05/17/96", true, 1996, 5, 17},
      {"05-17-1996", true, 1996, 5, 17},
      {"05/17/1996", true, 1996, 5, 17},
      {"1996-05-17", true, 1996, 5, 17},
      {"01-02-79", true, 2079, 1, 2},
      {"01-02-80", true, 1980, 1, 2},
      {"5-7-96", true, 1996, 5, 7},
      {"02-29-2000", true, 2000, 2, 29},
      {"02-29-1900", true, 0, 0, 0},
      {"02-30-97", true, 0, 0, 0},
      {"13-01-96", true, 0, 0, 0},
      {"00-10-96", true, 0, 0, 0},
      {"05-17/96", false, 0, 0, 0},
      {"05-17-996", false, 0, 0, 0},
      {"123-17-96", false, 0, 0, 0},
      {"05-17", false, 0, 0, 0},
      {"05-17-96-01", false, 0, 0, 0},
      {"ab-cd-ef", false, 0, 0, 0},
      {"1996", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<CalendarDate> date;
    EXPECT_EQ(DateToken(c.token, date), c.shaped) << c.token;
    EXPECT_EQ(date.has_value(), c.year != 0) << c.token;
    if (date && c.year) {
      EXPECT_EQ(date->year, c.year) << c.token;
      EXPECT_EQ(date->month, c.month) << c.token;
      EXPECT_EQ(date->day, c.day) << c.token;
    }
  }
}

TEST(ListingDialects, WhatStartsAFilesBbsRecord) {
  struct Case {
    const char* line;
    const char* name;  // null: no record
  } cases[] = {
      {"FILE.ZIP  A file", "FILE.ZIP"},
      {"file.zip  lower case with a dot", "file.zip"},
      {"README    no dot, upper case", "README"},
      {"Readme    no dot, mixed case: a heading", nullptr},
      {"Welcome to the board", nullptr},
      {"_UNDER.ZIP  x", "_UNDER.ZIP"},
      {"WOW!.ZIP  x", "WOW!.ZIP"},
      {"\x80" "BER.ZIP  x", "\x80" "BER.ZIP"},
      {"a_very_long_name.tar.gz  Long names are records too", "a_very_long_name.tar.gz"},
      {" FILE.ZIP  indented", nullptr},
      {"; comment", nullptr},
      {"# comment", nullptr},
      {"-- heading --", nullptr},
      {"[Section]", nullptr},
      {"Files:  12", nullptr},
      {"Notes.  the end", nullptr},
      {"WHAT?.ZIP  a wildcard", nullptr},
      {"\"QUOTED\" x", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<NameLine> read = ReadNameLine(c.line, {});
    EXPECT_EQ(read.has_value(), c.name != nullptr) << c.line;
    if (read && c.name) {
      EXPECT_EQ(read->name, c.name) << c.line;
    }
  }
}

TEST(ListingDialects, ContinuationLines) {
  struct Case {
    const char* line;
    std::size_t column;
    const char* text;  // null: no continuation
  } cases[] = {
      {"             more", 13, "more"},
      {"               more, further in", 13, "more, further in"},
      {"            one short", 13, nullptr},
      {" | pipe", 13, "pipe"},
      {"  +plus", 13, "plus"},
      {"     >  bracket  ", 13, "bracket"},
      {"|no blank before", 13, nullptr},
      {"FILE.ZIP  x", 0, nullptr},
      {"                ", 13, nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> text = ContinuationText(c.line, c.column);
    EXPECT_EQ(text.has_value(), c.text != nullptr) << c.line;
    if (text && c.text) {
      EXPECT_EQ(*text, c.text) << c.line;
    }
  }
}

TEST(ListingDialects, DescriptIonLines) {
  struct Case {
    std::string line;
    const char* name;  // null: no record
    const char* description;
    bool quoted, other_data;
  } cases[] = {
      {"file.txt The text", "file.txt", "The text", false, false},
      {"\"a b.txt\" Spaced", "a b.txt", "Spaced", true, false},
      {"\"a b.txt\"", "a b.txt", "", true, false},
      {"x.txt Before\x04\xC2" "after", "x.txt", "Before", false, true},
      {"x.txt\x04" "data", "x.txt", "", false, true},
      {"\"a b.txt\"\x04" "data", "a b.txt", "", true, true},
      {"\"open quote.txt desc", nullptr, "", false, false},
      {"\"\" empty name", nullptr, "", false, false},
      {"\"a\"b rest", nullptr, "", false, false},
      {" indented.txt x", nullptr, "", false, false},
      {"bad\x01name.txt x", nullptr, "", false, false},
  };
  for (const Case& c : cases) {
    std::optional<DescriptIonLine> read = ReadDescriptIonLine(c.line);
    EXPECT_EQ(read.has_value(), c.name != nullptr) << c.line;
    if (!read || !c.name) continue;
    EXPECT_EQ(read->name, c.name) << c.line;
    EXPECT_EQ(read->description, c.description) << c.line;
    EXPECT_EQ(read->quoted, c.quoted) << c.line;
    EXPECT_EQ(read->other_data, c.other_data) << c.line;
  }
}

TEST(ListingDialects, RulersAndNames) {
  EXPECT_TRUE(IsRuler("----------"));
  EXPECT_TRUE(IsRuler("  = = = = ="));
  EXPECT_TRUE(IsRuler("\xC4\xC4\xC4\xC4"));
  EXPECT_TRUE(IsRuler("+--------+"));
  EXPECT_FALSE(IsRuler("--"));
  EXPECT_FALSE(IsRuler("-- Games --"));
  EXPECT_FALSE(IsRuler(""));
  for (ImportDialect dialect : kImportDialects)
    EXPECT_EQ(DialectNamed(DialectName(dialect)), dialect) << DialectName(dialect);
  EXPECT_EQ(DialectNamed("FILES-BBS"), ImportDialect::kFilesBbs);
  EXPECT_EQ(DialectNamed("files.bbs"), std::nullopt);
}
