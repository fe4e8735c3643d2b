#include "listing/entry_line.h"

#include <gtest/gtest.h>

#include "listing/sort_keys.h"
#include "support/host_builder.h"

TEST(EntryLine, CommaIn18OrHyphenIn26) {
  struct Case {
    std::string line;
    bool entry;
  } cases[] = {
      {EntryLine("FILE.ZIP", 512, "05-17-96", "A file"), true},
      {EntryLine("FILE.ZIP", 1234567, "05-17-96", "A file"), true},  // through the hyphen
      {EntryLine("FILE.ZIP", 42, "05-17-96", "A file"), true},
      {EntryLine("MY-FILE.ZIP", 512, "05-17-96", "A file"), true},
      {EntryLine("MY-FILE.ZIP", 42, "05-17-96", "A file"), false},
      {EntryLine("MY-FILE.ZIP", 1234567, "05-17-96", "A file"), false},
      {EntryLineWithSizeField("GONE.ZIP", "  OFFLINE", "05-17-96", "x"), true},
      {EntryLineWithSizeField("MY-GONE.ZIP", "  OFFLINE", "05-17-96", "x"), false},
      {"                                 continued description, line", false},
      {"", false},
      {"Welcome to the file area", false},
      {std::string(17, 'x') + ",", true},
      {std::string(25, 'x') + "-", true},
      {std::string(16, 'x') + ",," , false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsEntryLine(c.line), c.entry) << c.line;
}

TEST(EntryLine, SizeFieldKeepsNineColumns) {
  struct Case {
    uint64_t size;
    const char* field;
  } cases[] = {
      {0, "      0,0"},          {42, "     0,42"},        {512, "    0,512"},
      {999999, "  999,999"},     {1000000, "1,000,000"},    {9999999, "9,999,999"},
      {10000000, " 10000000"},   {999999999, "999999999"},  {1000000000, "  976563K"},
      {2147483648ull, " 2097152K"}, {4294967296ull, " 4194304K"},
      {102399998976ull, "99999999K"}, {102400000000ull, "   97657M"},
      {1ull << 50, " 1048576G"}, {UINT64_MAX, "99999999G"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeFieldText(c.size), c.field) << c.size;
}

TEST(EntryLine, LargeSizesKeepTheLineAnEntryLineAndOrderRight) {
  uint64_t sizes[] = {999999999, 1000000000, 1000001024, 2147483648ull, 5000000000ull,
                      102399998976ull, 102400000000ull, 1ull << 40, 1ull << 50};
  int64_t previous = -1;
  for (uint64_t size : sizes) {
    std::string line = EntryLineWithSizeField("BIG.ISO", SizeFieldText(size).str(), "05-17-96", "Big");
    ASSERT_EQ(line.substr(23, 8), "05-17-96") << size;
    EXPECT_TRUE(IsEntryLine(line)) << line;
    int64_t value = SizeValue(Text(line.substr(12, 9)));
    EXPECT_GE(value, static_cast<int64_t>(size)) << line;
    EXPECT_GT(value, previous) << line;
    previous = value;
  }
}
