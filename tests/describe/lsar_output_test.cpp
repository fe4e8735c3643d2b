#include "describe/lsar_output.h"

#include <gtest/gtest.h>

namespace {

using Findings = std::vector<ArchiveFinding>;

}  // namespace

TEST(LsarListing, EntriesWithTheirNamesIndexesSizesAndKinds) {
  const std::string json = R"({
  "lsarFormatVersion": 2,
  "lsarContents": [
    {"XADFileName": "file_id.diz", "XADIndex": 0, "XADFileSize": 12, "ARJCRC32": -311461254,
     "XADLastModificationDate": "2026-12-26 00:06:47 +0000", "XADDataOffset": 120},
    {"XADFileName": "SUB", "XADIndex": 1, "XADIsDirectory": true},
    {"XADFileName": "caf\u00e9\ud83d\ude00\"\\\/\n", "XADIndex": 2, "XADIsEncrypted": 1,
     "XADIsLink": false, "Nested": {"a": [1, 2.5e3, null, {"b": "c"}]}}
  ],
  "lsarEncoding": "US-ASCII", "lsarConfidence": 0, "lsarFormatName": "ARJ",
  "lsarProperties": {"XADVolumes": ["/dev/stdin"]}
})";
  std::vector<LsarEntry> entries;
  ASSERT_TRUE(ParseLsarListing(json, entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "file_id.diz");
  EXPECT_EQ(entries[0].index, 0);
  EXPECT_EQ(entries[0].size, 12u);
  EXPECT_FALSE(entries[0].directory || entries[0].encrypted || entries[0].link);
  EXPECT_TRUE(entries[1].directory);
  EXPECT_EQ(entries[1].index, 1);
  EXPECT_EQ(entries[2].name, "caf\xc3\xa9\xf0\x9f\x98\x80\"\\/\n");
  EXPECT_TRUE(entries[2].encrypted);
  EXPECT_FALSE(entries[2].link);
}

TEST(LsarListing, WhatIsNotAListingIsRefusedWhole) {
  const char* cases[] = {
      "",
      "not json",
      R"({"lsarFormatVersion": 2})",                                     // no contents
      R"({"lsarContents": [{"XADFileName": "A", "XADIndex": 0}])",        // unended
      R"({"lsarContents": [{"XADFileName": "A\q"}]})",                   // bad escape
      R"({"lsarContents": [{"XADFileName": "A\ud800"}]} trailing)",
      R"({"lsarContents": [{"XADFileName": 5}]})",                       // a name that is no text
      R"({"lsarContents": [], "x": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
  };
  for (const char* text : cases) {
    std::vector<LsarEntry> entries = {LsarEntry{}};
    EXPECT_FALSE(ParseLsarListing(text, entries)) << text;
    EXPECT_TRUE(entries.empty()) << text;
  }
}

TEST(LsarTest, VerdictsBecomeFindings) {
  const struct {
    const char* output;
    int status;
    Findings findings;
  } cases[] = {
      {"/dev/stdin: ARJ\nFILE_ID.DIZ... OK.\nRAND.BIN... OK.\n2 passed, 0 failed.\n", 0, {}},
      {"/dev/stdin: ARJ\nFILE_ID.DIZ... OK.\nRAND.BIN... Checksum failed!\n1 passed, 1 failed.\n", 1,
       {{kDamagedArchive, "RAND.BIN", "Checksum failed!"}}},
      // Only the first damage: what follows is its echo.
      {"/dev/stdin: ARJ\nA... OK.\nB... Checksum failed!\nArchive parsing failed! (Attempted to read "
       "more data than was available.)\n1 passed, 1 failed.\n",
       1, {{kDamagedArchive, "B", "Checksum failed!"}}},
      {"/dev/stdin: ARJ\nArchive parsing failed! (Attempted to read more data than was available.)\n", 1,
       {{kDamagedArchive, "", "Archive parsing failed! (Attempted to read more data than was available.)"}}},
      {"/dev/stdin: ARJ\nFILE_ID.DIZ... This archive requires a password to unpack. Use the -p "
       "option to provide one.\n",
       2, {{kEncrypted, "FILE_ID.DIZ", "needs a password"}}},
      {"/dev/stdin: Couldn't recognize the archive format.\n", 1,
       {{kNotAnArchive, "", "no archive format libarchive or lsar reads"}}},
      {"/dev/stdin: Couldn't open archive. (Opening file failed.)\n", 1,
       {{kDamagedArchive, "", "Couldn't open archive. (Opening file failed.)"}}},
      // A name that ends like a verdict cannot hide a failed exit.
      {"/dev/stdin: ARJ\nX... OK.\n", 1, {{kDamagedArchive, "", "lsar found the archive damaged"}}},
      {"/dev/stdin: ARJ\nX... OK.\n", 2, {{kEncrypted, "", "needs a password"}}},
      {"/dev/stdin: Zoo\r\nA.B... Checksum failed!\r\n", 1, {{kDamagedArchive, "A.B", "Checksum failed!"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLsarTest(c.output, c.status), c.findings) << c.output;
}
