// The record of long names: its bytes, what a damaged or cut record is
// read as, and which of its pairs still hold for a directory.
#include "listing/long_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_dir.h"
#include "platform/dos/dos_name.h"
#include "support/host_builder.h"

namespace {

TEST(LongNames, EveryByteALongNameMayHoldSurvivesTheRecord) {
  const std::vector<LongNamePair> pairs = {
      {"SPACEQ~1.ZIP", "Space Quest IV.zip"},
      {"CAF_GU~1.TXT", "Caf\xC3\xA9 guide.txt"},
      {"TAB~1.TXT", "tab\there\nand a line end, 100% \x7F\x01"},
      {"RAW~1", "\xFF\xFE bytes of no encoding"},
  };
  const std::string bytes = LongNamesBytes(pairs);
  EXPECT_EQ(bytes,
            "ORVANTO long names 1\n"
            "SPACEQ~1.ZIP\tSpace Quest IV.zip\n"
            "CAF_GU~1.TXT\tCaf\xC3\xA9 guide.txt\n"
            "TAB~1.TXT\ttab%09here%0Aand a line end, 100%25 %7F%01\n"
            "RAW~1\t\xFF\xFE bytes of no encoding\n");
  EXPECT_EQ(ParseLongNames(bytes), pairs);
}

TEST(LongNames, WhatIsNotWrittenAsTheRecordWritesItIsNoPair) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<LongNamePair> pairs;
  } const cases[] = {
      {"no record at all", "SPACEQ~1.ZIP\tSpace Quest.zip\n", {}},
      {"an empty file", "", {}},
      {"a last line cut short",
       "ORVANTO long names 1\nA~1.TXT\ta long.txt\nB~1.TXT\tb lo", {{"A~1.TXT", "a long.txt"}}},
      {"no TAB, a short name DOS cannot hold, one in lower case, a bad escape, a slash, "
       "a NUL, a raw control byte, nothing after the TAB",
       std::string("ORVANTO long names 1\nNOTAB\n") + "TOO LONG~1.TXT\tx y\n" +
           "a~1.txt\tx y\n" + "C~1\tbad %G1\n" + "D~1\tcut %4\n" + "E~1\ta/b\n" +
           "F~1\ta%00b\n" + "G~1\ta\rb\n" + "H~1\t\n" + "I~1\tkept one\n",
       {{"I~1", "kept one"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLongNames(c.bytes), c.pairs) << c.what;
}

TEST(LongNames, APairHoldsWhileTheShortNameIsThereAndTheLongOneIsNot) {
  const std::set<std::string> upper = {"SPACEQ~1.ZIP", "LONG NAME.TXT", "LONGNA~1.TXT",
                                       "GONE~1.TXT"};
  auto holds = [&](const std::string& name) { return upper.count(UpperDosName(name)) != 0; };
  const std::vector<LongNamePair> pairs = {
      {"SPACEQ~1.ZIP", "Space Quest IV.zip"},  // renamed
      {"LONGNA~1.TXT", "Long name.txt"},       // a kill before the rename: both there
      {"OTHER~1.TXT", "Other name.txt"},       // renamed, since gone
      {"NEVER~1.TXT", "gone~1.txt"},           // the long name is there in another case
  };
  EXPECT_EQ(PairsStillTrue(pairs, holds),
            (std::vector<LongNamePair>{{"SPACEQ~1.ZIP", "Space Quest IV.zip"}}));
}

TEST(LongNames, TheRecordIsWrittenReadAndRemovedInItsDirectory) {
  HostBuilder host;
  const std::string dir = host.root() + "/";
  std::vector<LongNamePair> pairs;
  EXPECT_EQ(ReadLongNames(dir, pairs).value, 0);
  EXPECT_TRUE(pairs.empty());
  const std::vector<LongNamePair> written = {{"SPACEQ~1.ZIP", "Space Quest IV.zip"}};
  ASSERT_TRUE(WriteLongNames(dir, written).ok());
  EXPECT_EQ(ReadLongNames(dir, pairs).value, 0);
  EXPECT_EQ(pairs, written);
  host.WriteFile(dir + "SPACEQ~1.ZIP", "zip");
  EXPECT_EQ(LongNamesByShortName(dir).at("SPACEQ~1.ZIP"), "Space Quest IV.zip");
  // While the long name is there too, the rename was never made.
  host.WriteFile(dir + "Space Quest IV.zip", "zip");
  EXPECT_TRUE(LongNamesByShortName(dir).empty());
  ASSERT_TRUE(WriteLongNames(dir, {}).ok());
  EXPECT_FALSE(host.Exists(dir + std::string(kLongNamesFileName)));
  EXPECT_TRUE(WriteLongNames(dir, {}).ok());
}

// The record is none of the area's files: no command offers, reports or
// renames it.
TEST(LongNames, TheRecordIsNoFileOfTheArea) {
  EXPECT_FALSE(IsAreaFile(kLongNamesFileName));
  EXPECT_FALSE(IsDosName(kLongNamesFileName));
  EXPECT_TRUE(IsAreaFile(".orvanto.longnames.txt"));
}

}  // namespace
