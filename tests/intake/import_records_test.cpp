#include "intake/import_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "intake/dialect_detection.h"
#include "intake/text_encoding.h"

namespace {

struct Expected {
  Expected(std::string name, std::vector<std::string> description,
           std::optional<uint64_t> size = std::nullopt, std::string date = "", int converted = 0)
      : name(std::move(name)), description(std::move(description)), size(size),
        date(std::move(date)), converted(converted) {}
  std::string name;
  std::vector<std::string> description;
  std::optional<uint64_t> size;
  std::string date;  // YYYY-MM-DD, or empty for none
  int converted;
};

std::string DateText(const std::optional<CalendarDate>& date) {
  if (!date) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
  return text;
}

std::string Shown(const std::string& name, const std::vector<std::string>& description,
                  const std::optional<uint64_t>& size, const std::string& date, int converted) {
  std::ostringstream out;
  out << "{" << name << " |";
  for (const std::string& line : description) out << " [" << line << "]";
  out << " | size " << (size ? std::to_string(*size) : "-") << " | date " << (date.empty() ? "-" : date)
      << " | converted " << converted << "}";
  return out.str();
}

std::string Shown(const std::vector<ImportRecord>& records) {
  std::string out;
  for (const ImportRecord& r : records)
    out += Shown(r.name, r.description, r.size, DateText(r.date), r.converted) + "\n";
  return out;
}

std::string Shown(const std::vector<Expected>& records) {
  std::string out;
  for (const Expected& r : records) out += Shown(r.name, r.description, r.size, r.date, r.converted) + "\n";
  return out;
}

struct Row {
  const char* what;
  std::string bytes;
  std::optional<ImportDialect> dialect;  // detection's choice; none: no listing
  std::vector<Expected> records;
};

const ImportDialect kPlain = ImportDialect::kFilesBbs;
const ImportDialect kSized = ImportDialect::kFilesBbsSized;
const ImportDialect kDescript = ImportDialect::kDescriptIon;
const ImportDialect kOwn = ImportDialect::kSffilesBbs;

std::vector<Row> Rows() {
  using std::string;
  return {
      {"files-bbs, CR LF, continued by blanks up to the column and beyond",
       "FILE1.ZIP    First file\r\n"
       "             second line\r\n"
       "                third line, further in\r\n"
       "FILE2.ARJ    Another one\r\n",
       kPlain,
       {{"FILE1.ZIP", {"First file", "second line", "third line, further in"}},
        {"FILE2.ARJ", {"Another one"}}}},
      {"files-bbs, LF, continued by | + > after blanks, short of the column too",
       "GAME.ZIP     A game\n"
       " | with a pipe\n"
       "   + with a plus\n"
       "             > with a bracket\n"
       "  |\n"
       "             |last\n",
       kPlain,
       {{"GAME.ZIP", {"A game", "with a pipe", "with a plus", "with a bracket", "", "last"}}}},
      {"files-bbs, blanks short of the description's column end the record",
       "LONGNAME.ZIP  Description\n"
       "          not a continuation\n"
       "              also passed over\n"
       "NEXT.ZIP      Next\n",
       kPlain,
       {{"LONGNAME.ZIP", {"Description"}}, {"NEXT.ZIP", {"Next"}}}},
      {"files-bbs, counters before the description are left out",
       "UTIL.ZIP  [0] Utility\n"
       "TOOL.ZIP [12] Tool box\n"
       "              continued after the counter\n"
       "EDIT.ZIP [ 3]Editor\n"
       "NOTE.TXT [draft] Brackets that are no counter\n",
       kPlain,
       {{"UTIL.ZIP", {"Utility"}},
        {"TOOL.ZIP", {"Tool box", "continued after the counter"}},
        {"EDIT.ZIP", {"Editor"}},
        {"NOTE.TXT", {"[draft] Brackets that are no counter"}}}},
      {"files-bbs, rulers, headings, comments and blank lines passed over",
       "======================================\r\n"
       " Utilities for DOS\r\n"
       "-- -- -- -- -- -- -- -- -- -- -- -- --\r\n"
       "\r\n"
       "PKZ204G.EXE  PKZIP 2.04g\r\n"
       "\r\n"
       "             orphan after a blank line\r\n"
       "; a comment\r\n"
       "Welcome to the file area\r\n"
       "LHA213.EXE   LHA archiver\r\n"
       "  \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\r\n"
       "             not after a ruler\r\n"
       "README       Read me first\r\n",
       kPlain,
       {{"PKZ204G.EXE", {"PKZIP 2.04g"}},
        {"LHA213.EXE", {"LHA archiver"}},
        {"README", {"Read me first"}}}},
      {"files-bbs, TABs expanded to stops of eight, continued by TABs",
       "FILE.ZIP\tTabbed description\n"
       "\t\tcontinued by tabs\n",
       kPlain,
       {{"FILE.ZIP", {"Tabbed description", "continued by tabs"}}}},
      {"files-bbs, a name without a description, continued",
       "EMPTY.ZIP\n"
       "             the description only here\n"
       "BARE.ZIP\n",
       kPlain,
       {{"EMPTY.ZIP", {"the description only here"}}, {"BARE.ZIP", {}}}},
      {"files-bbs, the text ends at ^Z",
       "FILE.ZIP  Description\r\n\x1A\x1A\x1AJUNK.ZIP  never read\r\n",
       kPlain,
       {{"FILE.ZIP", {"Description"}}}},
      {"files-bbs, ANSI colour and control bytes left out of descriptions",
       "FILE.ZIP     \x1B[1;31mRed\x1B[0m text\x07 here\x02\n"
       "             | \x1B[5mblinking\n",
       kPlain,
       {{"FILE.ZIP", {"Red text here", "blinking"}}}},

      {"files-bbs-sized, size then date, thousands separators or none",
       "FILE1.ZIP    12,345  05-17-96  First\r\n"
       "FILE2.ZIP   1234567  12/31/99  Second\r\n"
       "                               | more\r\n"
       "FILE3.ZIP 1.234.567  01-01-00  Third\r\n",
       kSized,
       {{"FILE1.ZIP", {"First"}, 12345, "1996-05-17"},
        {"FILE2.ZIP", {"Second", "more"}, 1234567, "1999-12-31"},
        {"FILE3.ZIP", {"Third"}, 1234567, "2000-01-01"}}},
      {"files-bbs-sized, date then size, four-digit years, a date off the calendar",
       "A.ZIP 1996-05-17 512 Alpha\n"
       "B.ZIP 05-17-1996 1,024 Beta\n"
       "C.ZIP 02-30-97 2048 Gamma\n"
       "D.ZIP 02/29/2000 7 Delta 1995 edition\n",
       kSized,
       {{"A.ZIP", {"Alpha"}, 512, "1996-05-17"},
        {"B.ZIP", {"Beta"}, 1024, "1996-05-17"},
        {"C.ZIP", {"Gamma"}, 2048, ""},
        {"D.ZIP", {"Delta 1995 edition"}, 7, "2000-02-29"}}},
      {"files-bbs-sized, a date column only: a number in the description stays",
       "DOC.TXT   01-02-03  Notes\n"
       "BIN.EXE   11-12-85  1995 edition\n",
       kSized,
       {{"DOC.TXT", {"Notes"}, std::nullopt, "2003-01-02"},
        {"BIN.EXE", {"1995 edition"}, std::nullopt, "1985-11-12"}}},
      {"files-bbs-sized, a size column in K and M, a counter after it",
       "X.ZIP    120K  Stuff\n"
       "Y.ZIP      3M  [4] Big\n"
       "Z.ZIP   12KB   Small\n",
       kSized,
       {{"X.ZIP", {"Stuff"}, 120 * 1024, ""},
        {"Y.ZIP", {"Big"}, 3 * 1024 * 1024, ""},
        {"Z.ZIP", {"Small"}, 12 * 1024, ""}}},

      {"descript-ion, a quoted name, byte 4 and another program's data",
       "\"long file name.txt\" A long one\r\n"
       "short.doc Short one\x04\xC2" "extra data\r\n"
       "readme Read this\r\n"
       "a.out  Two blanks are allowed\r\n",
       kDescript,
       {{"long file name.txt", {"A long one"}},
        {"short.doc", {"Short one"}},
        {"readme", {"Read this"}},
        {"a.out", {"Two blanks are allowed"}}}},
      {"descript-ion, only names, one blank, descriptions",
       "file_id.diz The description\n"
       "makefile Build rules\n"
       "setup.exe Installs it\n",
       kDescript,
       {{"file_id.diz", {"The description"}},
        {"makefile", {"Build rules"}},
        {"setup.exe", {"Installs it"}}}},
      {"descript-ion, byte 4 right after the name",
       "prog.exe\x04\x01TC data\n"
       "\"my notes.txt\"\n",
       kDescript,
       {{"prog.exe", {}}, {"my notes.txt", {}}}},

      {"sffiles-bbs, the host's entry lines with a header, OFFLINE, separators",
       "Files of the month\r\n"
       "FILE.ZIP        0,512  05-17-96  A file\x02second line\r\n"
       "MY-FILE.ZIP  1234,567  12-31-99  Hyphenated\r\n"
       "GONE.ZIP      OFFLINE  01-02-03  Gone\r\n"
       "BAD.ZIP         0,100  13-45-96  Off the calendar\r\n",
       kOwn,
       {{"FILE.ZIP", {"A file", "second line"}, 512, "1996-05-17"},
        {"MY-FILE.ZIP", {"Hyphenated"}, 1234567, "1999-12-31"},
        {"GONE.ZIP", {"Gone"}, std::nullopt, "2003-01-02"},
        {"BAD.ZIP", {"Off the calendar"}, 100, ""}}},
      {"sffiles-bbs, LF line ends",
       "FILE.ZIP        0,512  05-17-96  A file\n"
       "TWO.ZIP         1,000  05-18-96  Another\n",
       kOwn,
       {{"FILE.ZIP", {"A file"}, 512, "1996-05-17"}, {"TWO.ZIP", {"Another"}, 1000, "1996-05-18"}}},
      {"files-bbs-sized, not sffiles-bbs: the host's columns, but continued",
       "PCB.ZIP        325000  03-20-92  PCBoard style\r\n"
       "                               | continued\r\n",
       kSized,
       {{"PCB.ZIP", {"PCBoard style", "continued"}, 325000, "1992-03-20"}}},

      {"UTF-8 with characters CP437 has",
       "CAFE.ZIP     Caf\xC3\xA9 cr\xC3\xA8me \xE2\x96\x91 \xC2\xBD\n"
       "             \xC3\x9C" "ber alles\n",
       kPlain,
       {{"CAFE.ZIP", {"Caf\x82 cr\x8Ame \xB0 \xAB", "\x9A" "ber alles"}}}},
      {"UTF-8 with characters CP437 lacks, and glyphs of control codes",
       "EURO.ZIP     Price in \xE2\x82\xAC, \xE2\x98\x83 snow\n"
       "             \xE2\x99\xA5 and \xE2\x99\xA6 \xC3\xA9\n"
       "SAFE.ZIP     All ASCII\n",
       kPlain,
       {{"EURO.ZIP", {"Price in ?, ? snow", "? and ? \x82"}, std::nullopt, "", 4},
        {"SAFE.ZIP", {"All ASCII"}}}},
      {"UTF-8 with its byte-order mark",
       "\xEF\xBB\xBF" "\"na\xC3\xAFve file.txt\" Na\xC3\xAFve\r\n",
       kDescript,
       {{"na\x8Bve file.txt", {"Na\x8Bve"}}}},
      {"CP437 that is not UTF-8 stays as it is",
       "CAFE.ZIP     Caf\x82 \xC4\xC4 cr\x8Ame\n",
       kPlain,
       {{"CAFE.ZIP", {"Caf\x82 \xC4\xC4 cr\x8Ame"}}}},

      {"an empty file", "", std::nullopt, {}},
      {"only blank lines", "\r\n   \r\n\n", std::nullopt, {}},
      {"a binary file", string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + "FILE.ZIP", std::nullopt, {}},
      {"control codes throughout", "\x01\x03\x05\x06\x07\x08\x0B\x0E\x10\x11 FILE.ZIP  x\n",
       std::nullopt, {}},
      {"prose, not a listing",
       "This program sorts your files.\n"
       "It was written in 1994 and runs on DOS.\n"
       "INSTALL.TXT tells you how to set it up.\n"
       "Read it before you start, and enjoy.\n"
       "Questions go to the author at his board.\n"
       "\"Sorted\" is what the files will be.\n",
       std::nullopt, {}},
      {"rulers and headings only",
       "=====================\n Nothing here yet\n---------------------\n", std::nullopt, {}},
  };
}

}  // namespace

TEST(ImportRecords, EachDialectReadsItsRecordsAndIsDetected) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    const EncodingChoice encoding = ChooseEncoding(row.bytes, std::nullopt);
    const DialectChoice choice = DetectDialect(row.bytes, encoding.encoding);
    ASSERT_EQ(choice.dialect.has_value(), row.dialect.has_value()) << choice.reason;
    if (!row.dialect) {
      EXPECT_EQ(choice.reason.rfind("no listing: ", 0), 0u) << choice.reason;
      continue;
    }
    EXPECT_EQ(DialectName(*choice.dialect), std::string(DialectName(*row.dialect))) << choice.reason;
    const std::vector<ImportRecord> records =
        ReadImportRecords(row.bytes, *row.dialect, encoding.encoding);
    EXPECT_EQ(Shown(records), Shown(row.records));
  }
}

TEST(ImportRecords, RecordsKnowTheirLineAndWhatWasLeftOut) {
  const std::string bytes =
      "\xE2\x82\xAC header\n"
      "FILE.ZIP     \x1B[1mBold\x1B[0m \xE2\x82\xAC\x07\n"
      "             | more \xE2\x82\xAC\xE2\x82\xAC\n"
      "NEXT.ZIP     plain\n";
  const std::vector<ImportRecord> records =
      ReadImportRecords(bytes, ImportDialect::kFilesBbs, TextEncoding::kUtf8);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].line, 2);
  EXPECT_EQ(records[0].converted, 3);  // the header's euro is no record's
  EXPECT_EQ(records[0].dropped, 3);    // two ANSI sequences and a bell
  EXPECT_EQ(records[1].line, 4);
  EXPECT_EQ(records[1].converted, 0);
  EXPECT_EQ(records[1].dropped, 0);
}

TEST(ImportRecords, NoControlByteReachesARecord) {
  std::string line = "FILE.ZIP     ";
  for (int c = 1; c < 32; ++c)
    if (c != '\n' && c != '\r' && c != 0x1A) line += static_cast<char>(c), line += 'x';
  line += '\x7F';
  for (ImportDialect dialect : kImportDialects) {
    SCOPED_TRACE(DialectName(dialect));
    std::string bytes = line + "\n";
    if (dialect == ImportDialect::kSffilesBbs)
      bytes = "FILE.ZIP        0,512  05-17-96  " + line + "\n";
    const std::vector<ImportRecord> records = ReadImportRecords(bytes, dialect, TextEncoding::kCp437);
    ASSERT_FALSE(records.empty());
    for (const std::string& text : records[0].description)
      for (unsigned char c : text) EXPECT_FALSE(IsControlByte(c)) << static_cast<int>(c);
    for (unsigned char c : records[0].name) EXPECT_FALSE(IsControlByte(c)) << static_cast<int>(c);
  }
}

TEST(ImportRecords, OwnEntryLinesAreTakenAsTheyAre) {
  const std::string line = "FILE.ZIP        0,512  05-17-96  A file\x02second\x07 line";
  const std::vector<ImportRecord> records =
      ReadImportRecords(line + "\r\n", ImportDialect::kSffilesBbs, TextEncoding::kCp437);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].entry_line, "FILE.ZIP        0,512  05-17-96  A file\x02second line");
  EXPECT_EQ(records[0].dropped, 1);
  EXPECT_EQ(records[0].description, (std::vector<std::string>{"A file", "second line"}));
}

TEST(ImportRecords, ADialectNamedReadsTheFileItsWay) {
  // The same bytes read as each dialect: the operator's --dialect wins
  // over what detection would take.
  const std::string bytes =
      "FILE.ZIP 12,345 05-17-96 [3] First\n"
      "         | more\n";
  struct Case {
    ImportDialect dialect;
    std::string shown;
  } cases[] = {
      {ImportDialect::kFilesBbs,
       "{FILE.ZIP | [12,345 05-17-96 [3] First] [more] | size - | date - | converted 0}\n"},
      {ImportDialect::kFilesBbsSized,
       "{FILE.ZIP | [First] [more] | size 12345 | date 1996-05-17 | converted 0}\n"},
      {ImportDialect::kDescriptIon,
       "{FILE.ZIP | [12,345 05-17-96 [3] First] | size - | date - | converted 0}\n"},
      {ImportDialect::kSffilesBbs, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shown(ReadImportRecords(bytes, c.dialect, TextEncoding::kCp437)), c.shown)
        << DialectName(c.dialect);
}
