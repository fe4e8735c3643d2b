// --import run as cron runs it: a table of small listings in every dialect,
// each with the exact listing it leaves, the lines it prints and the
// dialect it was read in; then the runs that cannot start, the CD-ROM area
// and a dry run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/host_builder.h"
#include "support/import_board.h"

namespace {

struct Row {
  const char* what;
  std::string bytes;           // IMPORT.TXT
  std::vector<std::string> args;  // after "--import IMPORT.TXT 1 --verbose"
  const char* dialect;         // as the verbose line names it
  std::vector<std::string> added;  // the entry lines at the end of the listing
  std::string out;             // the record lines and the summary
  int status = 0;
};

// Area 1 holds OLD.ZIP (listed), GAME.ZIP, TOOL.EXE, DOC.TXT and
// MY-FILE.ZIP, all dated 07-03-96 on disk.
void PlaceFiles(ImportBoard& board) {
  board.Place("GAME.ZIP", 1234);
  board.Place("TOOL.EXE", 20000);
  board.Place("doc.txt", "ten bytes!");
  board.Place("MY-FILE.ZIP", 42);
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"files-bbs: a counter, continuations of every kind (cut at four lines), a heading "
       "and a ruler, CR LF",
       "Files of the Example BBS\r\n"
       "========================\r\n"
       "GAME.ZIP  [12] A game\r\n"
       "               in its column\r\n"
       "          | after a bar\r\n"
       "          + after a plus\r\n"
       "          > after a greater-than\r\n"
       "\r\n"
       "TOOL.EXE  A tool\r\n",
       {},
       "files-bbs",
       {EntryLine("GAME.ZIP", 1234, "07-03-96", "A game\2in its column\2after a bar\2after a plus"),
        EntryLine("TOOL.EXE", 20000, "07-03-96", "A tool")},
       "1\timported\tGAME.ZIP\n1\timported\tTOOL.EXE\n"
       "--import: 2 records: 2 imported\n"},
      {"files-bbs: LF line ends, a name in lower case found in any case, a hyphenated name",
       "doc.txt     Some text\n"
       "            more text\n"
       "MY-FILE.ZIP A file with a hyphen\n",
       {},
       "files-bbs",
       {EntryLine("DOC.TXT", 10, "07-03-96", "Some text\2more text"),
        EntryLineWithSizeField("MY-FILE.ZIP", "    0,042", "07-03-96", "A file with a hyphen")},
       "1\timported\tDOC.TXT\n1\timported\tMY-FILE.ZIP\n"
       "--import: 2 records: 2 imported\n"},
      {"files-bbs-sized: the size before the date, with and without separators",
       "GAME.ZIP     1,234  05-17-96  A game\r\n"
       "TOOL.EXE     20000  12/31/1999  A tool\r\n" +
           std::string(32, ' ') + "its second line\r\n",
       {},
       "files-bbs-sized",
       {EntryLine("GAME.ZIP", 1234, "05-17-96", "A game"),
        EntryLine("TOOL.EXE", 20000, "12-31-99", "A tool\2its second line")},
       "1\timported\tGAME.ZIP\n1\timported\tTOOL.EXE\n"
       "--import: 2 records: 2 imported\n"},
      {"files-bbs-sized: the date before the size; a date off the calendar takes the file's",
       "GAME.ZIP   2001-02-03  1.234  A game\r\n"
       "TOOL.EXE   02-30-96    20000  A tool\r\n",
       {},
       "files-bbs-sized",
       {EntryLine("GAME.ZIP", 1234, "02-03-01", "A game"),
        EntryLine("TOOL.EXE", 20000, "07-03-96", "A tool")},
       "1\timported\tGAME.ZIP\n1\timported\tTOOL.EXE\n"
       "--import: 2 records: 2 imported\n"},
      {"descript-ion: a quoted name, another program's data after a byte 4",
       "\"game.zip\" A game\x04\xFF\x01more data\r\n"
       "tool.exe A tool\r\n",
       {},
       "descript-ion",
       {EntryLine("GAME.ZIP", 1234, "07-03-96", "A game"),
        EntryLine("TOOL.EXE", 20000, "07-03-96", "A tool")},
       "1\timported\tGAME.ZIP\n1\timported\tTOOL.EXE\n"
       "--import: 2 records: 2 imported\n"},
      {"sffiles-bbs: the other board's lines taken as they are, a size that is not the "
       "file's made the file's",
       "Their header\r\n" + EntryLine("TOOL.EXE", 20000, "05-17-96", "Their tool\2two lines") +
           "\r\n" + EntryLine("GAME.ZIP", 999, "01-02-97", "Their game") + "\r\n",
       {},
       "sffiles-bbs",
       {EntryLine("TOOL.EXE", 20000, "05-17-96", "Their tool\2two lines"),
        EntryLine("GAME.ZIP", 1234, "01-02-97", "Their game")},
       "1\timported\tTOOL.EXE\n1\timported\tGAME.ZIP\n"
       "--import: 2 records: 2 imported\n"},
      {"UTF-8: characters CP437 has",
       "GAME.ZIP  \xC3\x9C" "ber caf\xC3\xA9 \xC2\xBD\n",
       {},
       "files-bbs",
       {EntryLine("GAME.ZIP", 1234, "07-03-96", "\x9A" "ber caf\x82 \xAB")},
       "1\timported\tGAME.ZIP\n--import: 1 record: 1 imported\n"},
      {"UTF-8: characters CP437 lacks become '?' and are counted",
       "GAME.ZIP  na\xC3\xAFve \xE2\x80\x94 \xE2\x98\xBA\n",
       {},
       "files-bbs",
       {EntryLine("GAME.ZIP", 1234, "07-03-96", "na\x8Bve ? ?")},
       "1\timported\tGAME.ZIP\n1\tconverted\tGAME.ZIP\t2 characters CP437 lacks made '?'\n"
       "--import: 1 record: 1 imported, 1 converted\n"},
      {"a record for a missing file, one not 8.3, one already listed, one named twice",
       "GAME.ZIP  A game\r\n"
       "GONE.ZIP  Not here\r\n"
       "LONGFILENAME.ZIP  Too long for DOS\r\n"
       "OLD.ZIP   A new text\r\n"
       "game.zip  Again\r\n",
       {},
       "files-bbs",
       {EntryLine("GAME.ZIP", 1234, "07-03-96", "A game")},
       "1\timported\tGAME.ZIP\n1\tnot-found\tGONE.ZIP\n1\tnot-8.3\tLONGFILENAME.ZIP\n"
       "1\talready-listed\tOLD.ZIP\n"
       "1\tduplicate\tGAME.ZIP\tline 5 names it again after line 1\n"
       "--import: 5 records: 1 imported, 1 already-listed, 1 duplicate, 1 not-found, "
       "1 not-8.3\n",
       1},
      {"a record without a description: the file's own, or the placeholder",
       "GAME.ZIP\r\nTOOL.EXE  A tool\r\n",
       {},
       "files-bbs",
       {EntryLine("GAME.ZIP", 1234, "07-03-96", "[No Description Provided]"),
        EntryLine("TOOL.EXE", 20000, "07-03-96", "A tool")},
       "1\timported\tGAME.ZIP\n1\timported\tTOOL.EXE\n"
       "--import: 2 records: 2 imported\n"},
      {"control bytes: a TAB the blanks to its tab stop (every eighth column of the line as "
       "it stands), ANSI colour and a bell left out",
       "GAME.ZIP  \x1b[1;33mBright\x1b[0m\tgame\x07\r\n",
       {},
       "files-bbs",
       {EntryLine("GAME.ZIP", 1234, "07-03-96", "Bright     game")},
       "1\timported\tGAME.ZIP\n--import: 1 record: 1 imported\n"},
      {"control bytes in the host's own entry lines",
       EntryLine("GAME.ZIP", 1234, "05-17-96", "Their\x07 game\2\x1b[31mred\x1b[0m line") +
           "\r\n",
       {},
       "sffiles-bbs",
       {EntryLine("GAME.ZIP", 1234, "05-17-96", "Their game\2red line")},
       "1\timported\tGAME.ZIP\n--import: 1 record: 1 imported\n"},
      {"--dialect: the lines read as asked, not as detected",
       "GAME.ZIP  1234  A game\r\n",
       {"--dialect", "files-bbs"},
       "files-bbs",
       {EntryLine("GAME.ZIP", 1234, "07-03-96", "1234  A game")},
       "1\timported\tGAME.ZIP\n--import: 1 record: 1 imported\n"},
      {"--encoding cp437: UTF-8 bytes taken as CP437 characters",
       "GAME.ZIP  caf\xC3\xA9\r\n",
       {"--encoding", "cp437"},
       "files-bbs",
       {EntryLine("GAME.ZIP", 1234, "07-03-96", "caf\xC3\xA9")},
       "1\timported\tGAME.ZIP\n--import: 1 record: 1 imported\n"},
  };
  return rows;
}

TEST(ImportCommand, EachDialectGivesItsExactListing) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    HostBuilder host;
    ImportBoard board(host, ORVANTO_BINARY);
    PlaceFiles(board);
    host.WriteFile("IMPORT.TXT", row.bytes);
    std::vector<std::string> args = {"--import", "IMPORT.TXT", "1", "--verbose"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const BinaryOutcome run = board.Run(args);
    EXPECT_EQ(run.status, row.status) << run.err;
    const std::string verbose =
        std::string("--import: IMPORT.TXT read as ") + row.dialect + ":";
    ASSERT_EQ(run.out.compare(0, verbose.size(), verbose), 0) << run.out;
    EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), row.out);
    std::string listing = ImportBoard::ListingBefore();
    for (const std::string& line : row.added) listing += line + "\r\n";
    EXPECT_EQ(board.Listing(), listing);
  }
}

TEST(ImportCommand, ReplaceDescriptionsGivesAListedFileTheRecordsDescription) {
  HostBuilder host;
  ImportBoard board(host, ORVANTO_BINARY);
  PlaceFiles(board);
  host.WriteFile("IMPORT.TXT",
                 "OLD.ZIP   The better text\r\n          | over two lines\r\n"
                 "GAME.ZIP  A game\r\n");
  const BinaryOutcome run =
      board.Run({"--import", "IMPORT.TXT", "1", "--replace-descriptions"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1\tdescription-replaced\tOLD.ZIP\n1\timported\tGAME.ZIP\n"
            "--import: 2 records: 1 imported, 1 description-replaced\n");
  EXPECT_EQ(board.Listing(),
            "Uploads\r\n" +
                EntryLine("OLD.ZIP", 5, "01-01-96", "The better text\2over two lines") + "\r\n" +
                EntryLine("GAME.ZIP", 1234, "07-03-96", "A game") + "\r\n");
  // The same again changes nothing: the descriptions are those already.
  const BinaryOutcome again =
      board.Run({"--import", "IMPORT.TXT", "1", "--replace-descriptions"});
  EXPECT_EQ(again.out,
            "1\talready-listed\tOLD.ZIP\n1\talready-listed\tGAME.ZIP\n"
            "--import: 2 records: 2 already-listed\n");
}

TEST(ImportCommand, NothingListedIsRewrittenWhenNoRecordAddsOrReplaces) {
  HostBuilder host;
  ImportBoard board(host, ORVANTO_BINARY);
  host.WriteFile("IMPORT.TXT", "OLD.ZIP  Old\r\nGONE.ZIP  Gone\r\n");
  const BinaryOutcome run = board.Run({"--import", "IMPORT.TXT", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "1\talready-listed\tOLD.ZIP\n1\tnot-found\tGONE.ZIP\n"
            "--import: 2 records: 1 already-listed, 1 not-found\n");
  EXPECT_EQ(board.Listing(), ImportBoard::ListingBefore());
  EXPECT_FALSE(host.Exists("C:\\ONE\\SFFILES.BAK"));
}

TEST(ImportCommand, ADryRunPrintsTheSameAndWritesNothing) {
  HostBuilder host;
  ImportBoard board(host, ORVANTO_BINARY);
  PlaceFiles(board);
  host.WriteFile("IMPORT.TXT", "GAME.ZIP  A game\r\n");
  const BinaryOutcome run = board.Run({"--import", "IMPORT.TXT", "1", "--dry-run"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1\timported\tGAME.ZIP\n--import: 1 record: 1 imported (dry run: nothing written)\n");
  EXPECT_EQ(board.Listing(), ImportBoard::ListingBefore());
}

TEST(ImportCommand, ARunThatCannotStartSaysWhyAndExits2) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> file;  // IMPORT.TXT's bytes
    std::string err;
  } const cases[] = {
      {"no such file", {"--import", "NONE.TXT", "1"}, std::nullopt,
       "orvanto: cannot read NONE.TXT (No such file or directory); nothing imported\n"},
      {"an empty file", {"--import", "IMPORT.TXT", "1"}, "",
       "orvanto: IMPORT.TXT is no listing of any dialect (no listing: the file is empty); "
       "nothing imported\n"},
      {"a binary file", {"--import", "IMPORT.TXT", "1"}, std::string("PK\x03\x04\x14\x00\x00\x00", 8),
       "orvanto: IMPORT.TXT is no listing of any dialect (no listing: byte 0 at offset 5: the "
       "file is not text); nothing imported\n"},
      {"a binary file in a dialect asked for", {"--import", "IMPORT.TXT", "1", "--dialect",
       "descript-ion"}, "\x01\x03\x05\x06\x07\x08\x0e\x0f",
       "orvanto: IMPORT.TXT is no listing: 8 of 8 bytes are control codes: the file is not "
       "text; nothing imported\n"},
      {"prose", {"--import", "IMPORT.TXT", "1"},
       "this is a letter\r\nto the sysop\r\nabout the files\r\n",
       "orvanto: IMPORT.TXT is no listing of any dialect (no listing: no line starts with a "
       "file name); nothing imported\n"},
      {"no area", {"--import", "IMPORT.TXT"}, "GAME.ZIP  A game\r\n",
       "orvanto: --import takes one area, after FILE; nothing imported\n"},
      {"two areas", {"--import", "IMPORT.TXT", "1", "2"}, "GAME.ZIP  A game\r\n",
       "orvanto: --import takes one area, after FILE; nothing imported\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostBuilder host;
    ImportBoard board(host, ORVANTO_BINARY);
    PlaceFiles(board);
    if (c.file) host.WriteFile("IMPORT.TXT", *c.file);
    const BinaryOutcome run = board.Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(board.Listing(), ImportBoard::ListingBefore());
  }
}

TEST(ImportCommand, ACdRomAreaIsRefusedAloud) {
  HostBuilder host;
  ImportBoard board(host, ORVANTO_BINARY);
  host.WriteFile("IMPORT.TXT", "CD.ZIP  On disc\r\n");
  const BinaryOutcome run = board.Run({"--import", "IMPORT.TXT", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "orvanto: area 2 is a CD-ROM area; --import leaves it alone\n");
  EXPECT_EQ(run.out, "--import: 1 record, the area left alone\n");
}

}  // namespace
