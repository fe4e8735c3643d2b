#include "listing/entry_line.h"

#include <gtest/gtest.h>

#include "listing/sort/sort_keys.h"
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

TEST(EntryLine, EveryWrittenSizeFormReadsBackAsAnEntry) {
  struct Case {
    const char* name;
    uint64_t size;
    const char* field;
  } cases[] = {
      {"MY-FILE.ZIP", 0, "    0,000"},          {"MY-FILE.ZIP", 42, "    0,042"},
      {"MY-FILE.ZIP", 512, "    0,512"},        {"MY-FILE.ZIP", 999999, "  999,999"},
      {"MY-FILE.ZIP", 1234567, " 1234,567"},    {"MY-FILE.ZIP", 99999999, "99999,999"},
      {"MY-FILE.ZIP", 100000000, "  976,57K"},  {"MY-FILE.ZIP", 4294967296ull, "41943,04K"},
      {"MY-FILE.ZIP", 10239998976ull, "99999,99K"}, {"MY-FILE.ZIP", 10239998977ull, "   97,66M"},
      {"MY-FILE.ZIP", 1ull << 50, "10485,76G"}, {"MY-FILE.ZIP", 10737417166258176ull, "99999,99G"},
      {"-.ZIP", 7, "    0,007"},                {"A-", 1000, "    1,000"},
      {"PLAIN.ZIP", 42, "     0,42"},           {"PLAIN.ZIP", 1234567, "1,234,567"},
      {"PLAIN.ZIP", 1000000000, "  976563K"},
  };
  for (const Case& c : cases) {
    Text field = SizeFieldFor(Text(c.name), c.size);
    EXPECT_EQ(field, c.field) << c.name << " " << c.size;
    std::string line = EntryLineWithSizeField(c.name, field.str(), "05-17-96", "A file");
    EXPECT_TRUE(IsEntryLine(line)) << line;
    EXPECT_EQ(line.substr(23, 8), "05-17-96") << line;
    EXPECT_GE(SizeValue(Text(line.substr(12, 9))), static_cast<int64_t>(c.size)) << line;
  }
}

TEST(EntryLine, HyphenatedSizesKeepTheirOrderAcrossForms) {
  // Each a step up, across the plain, KiB, MiB and GiB forms.
  uint64_t sizes[] = {0, 42, 99, 100, 999, 1000, 99999999, 100000000, 100001025,
                      10239998976ull, 10239998977ull, 10485759999ull * 1024, 1ull << 50};
  int64_t previous = -1;
  for (uint64_t size : sizes) {
    int64_t value = SizeValue(SizeFieldFor(Text("A-B.ZIP"), size));
    EXPECT_GT(value, previous) << size;
    previous = value;
  }
}

TEST(EntryLine, OfflineFieldKeepsTheLineAnEntry) {
  for (const char* name : {"GONE.ZIP", "MY-GONE.ZIP"}) {
    Text field = OfflineFieldFor(Text(name));
    std::string line = EntryLineWithSizeField(name, field.str(), "05-17-96", "x");
    EXPECT_TRUE(IsEntryLine(line)) << line;
    EXPECT_TRUE(IsOfflineField(field)) << line;
    EXPECT_EQ(SizeValue(field), 0) << line;
  }
  EXPECT_EQ(OfflineFieldFor(Text("GONE.ZIP")), "  OFFLINE");
  EXPECT_EQ(OfflineFieldFor(Text("MY-GONE.ZIP")), " OFFL,INE");
  EXPECT_FALSE(IsOfflineField(Text("    0,512")));
}

TEST(EntryLine, HyphenatedSizeFieldSaturatesPastItsLargestForm) {
  EXPECT_EQ(SizeFieldFor(Text("A-B"), UINT64_MAX), "99999,99G");
}
