#include "intake/dialect_detection.h"

#include <gtest/gtest.h>

#include <string>

TEST(DialectDetection, SaysWhyItTookTheDialect) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"files-bbs",
       "Uploads\r\nFILE1.ZIP    First\r\n             more\r\n; note\r\nFILE2.ZIP    Second\r\n",
       "files-bbs: 2 lines start with a file name, 1 line continues a description, 2 lines are "
       "passed over"},
      {"files-bbs, one name", "FILE.ZIP  Only\n", "files-bbs: 1 line starts with a file name"},
      {"files-bbs-sized",
       "A.ZIP  12,345  05-17-96  Alpha\nB.ZIP  1,024  Beta\nC.ZIP  2048  06-01-96  Gamma\n",
       "files-bbs-sized: a size column on 3 and a date column on 2 of 3 name lines"},
      {"descript-ion, quoted",
       "\"a b.txt\" One\r\nc.txt Two\x04" "data\r\nd.txt Three\x04more\r\n",
       "descript-ion: 1 name stands in double quotes and 2 lines hold another program's data "
       "after a byte 4"},
      {"descript-ion, plain",
       "one.txt First\ntwo.txt Second\nthree Third\n",
       "descript-ion: every line names a file, 3 of 3 with one blank before the description"},
      {"sffiles-bbs",
       "Header\r\nFILE.ZIP        0,512  05-17-96  A file\r\n",
       "sffiles-bbs: 1 line is an entry line as the host writes them (a comma in column 18 or a "
       "hyphen in column 26, a date in columns 24-31), 1 line is passed over, and no line "
       "continues a description"},
      {"empty", "", "no listing: the file is empty"},
      {"blank", "\r\n\r\n", "no listing: the file holds only blank lines"},
      {"binary", std::string("MZ\x90\x00\x03", 5), "no listing: byte 0 at offset 3: the file is not text"},
      {"control codes", "\x01\x01\x01\x01 FILE.ZIP x\n",
       "no listing: 4 of 16 bytes are control codes: the file is not text"},
      {"no names", "-----\n Just a heading\n", "no listing: no line starts with a file name"},
      {"too little",
       "Welcome to the board.\nWe have files.\nREADME  Read it\nCome again.\nBye now.\n",
       "no listing: only 1 of 5 lines of text start with a file name or continue a description"},
  };
  for (const Case& c : cases) {
    const DialectChoice choice = DetectDialect(c.bytes, TextEncoding::kCp437);
    EXPECT_EQ(choice.reason, c.reason) << c.what;
  }
}

TEST(DialectDetection, NameLinesAmongHeadingsAreStillAListing) {
  // A quarter of the lines of text are the least a listing is made of.
  std::string bytes = "FILE.ZIP  One\n";
  for (int i = 0; i < 3; ++i) bytes += "Heading line\n";
  EXPECT_TRUE(DetectDialect(bytes, TextEncoding::kCp437).dialect);
  bytes += "Heading line\n";
  EXPECT_FALSE(DetectDialect(bytes, TextEncoding::kCp437).dialect);
}

TEST(DialectDetection, ANameLineThatIsNoEntryLineMakesItFilesBbs) {
  // Nine in ten names on entry lines are the host's own listing; fewer are
  // another listing that happens to have the host's columns.
  std::string own;
  for (int i = 0; i < 9; ++i) own += "FILE" + std::to_string(i) + ".ZIP       0,512  05-17-96  x\r\n";
  EXPECT_EQ(DetectDialect(own + "OTHER.ZIP  No columns\r\n", TextEncoding::kCp437).dialect,
            ImportDialect::kSffilesBbs);
  EXPECT_EQ(DetectDialect(own + "OTHER.ZIP  No\r\nMORE.ZIP  columns\r\n", TextEncoding::kCp437).dialect,
            ImportDialect::kFilesBbsSized);
}

TEST(DialectDetection, FilesBbsSignsOutweighQuotes) {
  // A heading in quotes does not make a FILES.BBS with continuations a
  // DESCRIPT.ION.
  const std::string bytes =
      "\"Best of\" collection.txt\n"
      "FILE.ZIP     Description\n"
      "             continued\n";
  EXPECT_EQ(DetectDialect(bytes, TextEncoding::kCp437).dialect, ImportDialect::kFilesBbs);
}

TEST(DialectDetection, ReadsTheLinesInTheEncodingGiven) {
  // As UTF-8 the name is one character wide and the host's columns hold;
  // as CP437 its two bytes push the comma out of column 18.
  const std::string bytes = "\xC3\x89T\xC3\x89.ZIP         0,512  05-17-96  Summer\r\n";
  EXPECT_EQ(DetectDialect(bytes, TextEncoding::kUtf8).dialect, ImportDialect::kSffilesBbs);
  EXPECT_NE(DetectDialect(bytes, TextEncoding::kCp437).dialect, ImportDialect::kSffilesBbs);
}
