// --list, --find and --find-text run as cron runs them, on a board of every
// kind of area, with the exact output of each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sanitizer.h"
#include "support/append_race.h"
#include "support/lock_holder.h"
#include "support/host_builder.h"
#include "support/run_binary.h"

namespace {

// Preloaded into a child to give it a chosen day. The path is fixed, so the test looks for the
// library here before it runs the rows that depend on today.
constexpr char kFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Each test gets a HostBuilder of its own with the board SetUp writes, and runs the built program
// on it as a separate process: what can be checked is the exit status, the two output streams and
// the files left behind. The expected texts below follow from these entries, so an entry changed
// here changes the totals of its area and of the whole board.
class FileLists : public ::testing::Test {
 protected:
  // Area 1 an ordinary area, 2 a CD-ROM area listed in C:\CD\SFFILES.2, 3
  // an area whose listing holds no entry, 4 one without a listing.
  void SetUp() override {
    host.MapDrive('C');
    for (const char* dir : {"C:\\ONE\\", "C:\\CD\\", "C:\\EMPTY\\", "C:\\NONE\\"}) host.MakeDir(dir);
    // An area's number is its place in this list, from 1. The Disc's own path is on drive D, which
    // SetUp does not map; its listing comes from the node's CD folder instead, and that folder is
    // the path the JSON form shows for it.
    host.WriteAreas({{"Uploads", "C:\\ONE\\"},
                     {"Disc", "D:\\GAMES\\", true},
                     {"Empty", "C:\\EMPTY\\"},
                     {"Unused", "C:\\NONE\\", false, true}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    // Each entry brings a case of its own. The byte 2 parts the lines of a description; 12345678
    // has no commas and is shown without them; 0,042 keeps its zeros in the text list but counts
    // as 42; OFFLINE counts as a file of no bytes; the comment line is no entry. In the last entry
    // 0x82 and 0xE9 are CP437 for an e with acute accent and a capital theta.
    host.WriteListing(
        "C:\\ONE\\SFFILES.BBS", {"Uploads of the week", "===================="},
        {EntryLine("PKZ204G.EXE", 202574, "02-01-93",
                   "PKZIP 2.04g\2Compression for DOS\2Uploaded By: Sysop"),
         EntryLineWithSizeField("BIG.ZIP", " 12345678", "01-05-00", "Twelve megabytes"),
         EntryLineWithSizeField("GONE.ZIP", "  OFFLINE", "12-31-99", "Gone from the disk"),
         EntryLineWithSizeField("MY-FILE.ZIP", "    0,042", "01-01-00", "A hyphenated name"),
         "-- a comment after the entries",
         EntryLine("README", 1000, "01-06-00", "No extension \x82t\xe9")});
    host.WriteListing("C:\\CD\\SFFILES.2", {"CD header"},
                      {EntryLine("ANSI.ZIP", 2048, "12-30-99", "ANSI art"),
                       EntryLine("DOOM.ZIP", 2394717, "05-25-95", "DOOM shareware\2Episode one")});
    // A header alone and no listing at all must both give an empty block, so area 3 gets a listing
    // without entries while area 4 has just its folder.
    host.WriteListing("C:\\EMPTY\\SFFILES.BBS", {"Nothing here yet"}, {});
  }
  // Runs the program in the host's root. A faked day starts the child's clock at noon on
  // 2000-01-05, and TZ=UTC fixes the zone it reads that time in, whatever the test machine is set
  // to.
  BinaryOutcome Run(const std::vector<std::string>& args, bool faked_day = false) {
    std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
    if (faked_day) {
      env.push_back(std::string("LD_PRELOAD=") + kFaketime);
      env.push_back("FAKETIME=@2000-01-05 12:00:00");
      env.push_back("TZ=UTC");
    }
    return RunBinary(ORVANTO_BINARY, host.root(), args, env);
  }

  HostBuilder host;
};

// The text as the DOS caller gets it, CR LF.
std::string Dos(const std::string& lf_text) {
  // Widens each LF to CR LF and copies the other bytes unchanged, so the CP437 bytes of the
  // expected lists survive. The utf8 list and the search results end their lines with a bare LF
  // and are compared without this step.
  std::string out;
  for (char c : lf_text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The bytes are 202574 + 12345678 + 42 + 1000 = 12549294; GONE.ZIP is one of the 5 files but adds
// nothing to them. The further lines of a description stand under its first, 33 columns in.
const std::string kAreaOne =
    "File Area # 1:  Uploads\n"
    "\n"
    "PKZ204G.EXE   202,574  02-01-93  PKZIP 2.04g\n"
    "                                 Compression for DOS\n"
    "                                 Uploaded By: Sysop\n"
    "BIG.ZIP      12345678  01-05-00  Twelve megabytes\n"
    "GONE.ZIP      OFFLINE  12-31-99  Gone from the disk\n"
    "MY-FILE.ZIP     0,042  01-01-00  A hyphenated name\n"
    "README          1,000  01-06-00  No extension \x82t\xe9\n"
    "\n"
    "5 files, 12,549,294 bytes, 1 OFFLINE\n"
    "\n";
// Together with area 1 this gives the board's total: 12549294 + 2396765 = 14946059 bytes, in 5 + 2
// = 7 files.
const std::string kAreaTwo =
    "File Area # 2:  Disc\n"
    "\n"
    "ANSI.ZIP        2,048  12-30-99  ANSI art\n"
    "DOOM.ZIP    2,394,717  05-25-95  DOOM shareware\n"
    "                                 Episode one\n"
    "\n"
    "2 files, 2,396,765 bytes, 0 OFFLINE\n"
    "\n";
// A plain --list prints and counts areas that have nothing to show, hence the 4 areas in its
// total; with --new such areas are left out.
const std::string kEmptyAreas =
    "File Area # 3:  Empty\n"
    "\n"
    "0 files, 0 bytes, 0 OFFLINE\n"
    "\n"
    "File Area # 4:  Unused <FREE>\n"
    "\n"
    "0 files, 0 bytes, 0 OFFLINE\n"
    "\n";

}  // namespace

// A row is one whole run, compared byte for byte on both streams. The statuses tell the outcomes
// apart: 0 for a list or a hit, 1 for a search that found nothing, 2 for an area number the host
// does not have. The rows for "comment" and "header" show that --find-text looks in the entries
// alone, not in the lines around them.
TEST_F(FileLists, EachInvocationPrintsExactlyItsList) {
  const bool faketime = access(kFaketime, R_OK) == 0;
  // err defaults to empty, so a row that names no message demands silence on standard error. The
  // rows are filled in by position, so a new member has to keep this order.
  struct Case {
    std::vector<std::string> args;
    bool faked_day;  // run on 2000-01-05
    int status;
    std::string out;
    std::string err = "";
  } const cases[] = {
      {{"--list", "1"}, false, 0,
       Dos(kAreaOne + "Total: 1 area, 5 files, 12,549,294 bytes, 1 OFFLINE\n")},
      {{"--list"}, false, 0,
       Dos(kAreaOne + kAreaTwo + kEmptyAreas +
           "Total: 4 areas, 7 files, 14,946,059 bytes, 1 OFFLINE\n")},
      {{"--list", "--format", "utf8", "1"}, false, 0,
       "File Area # 1:  Uploads\n\n"
       "PKZ204G.EXE   202,574  02-01-93  PKZIP 2.04g\n"
       "                                 Compression for DOS\n"
       "                                 Uploaded By: Sysop\n"
       "BIG.ZIP      12345678  01-05-00  Twelve megabytes\n"
       "GONE.ZIP      OFFLINE  12-31-99  Gone from the disk\n"
       "MY-FILE.ZIP     0,042  01-01-00  A hyphenated name\n"
       "README          1,000  01-06-00  No extension \u00e9t\u0398\n\n"
       "5 files, 12,549,294 bytes, 1 OFFLINE\n\n"
       "Total: 1 area, 5 files, 12,549,294 bytes, 1 OFFLINE\n"},
      // Today is 2000-01-05: five days are the 1st to the 5th, six reach
      // back into 1999; the entry of the 6th is still to come.
      {{"--list", "--new", "5"}, true, 0,
       Dos("File Area # 1:  Uploads\n\n"
           "BIG.ZIP      12345678  01-05-00  Twelve megabytes\n"
           "MY-FILE.ZIP     0,042  01-01-00  A hyphenated name\n\n"
           "2 files, 12,345,720 bytes, 0 OFFLINE\n\n"
           "Total: 1 area, 2 files, 12,345,720 bytes, 0 OFFLINE\n")},
      {{"--list", "--new=6"}, true, 0,
       Dos("File Area # 1:  Uploads\n\n"
           "BIG.ZIP      12345678  01-05-00  Twelve megabytes\n"
           "GONE.ZIP      OFFLINE  12-31-99  Gone from the disk\n"
           "MY-FILE.ZIP     0,042  01-01-00  A hyphenated name\n\n"
           "3 files, 12,345,720 bytes, 1 OFFLINE\n\n"
           "Total: 1 area, 3 files, 12,345,720 bytes, 1 OFFLINE\n")},
      {{"--list", "--new", "7"}, true, 0,
       Dos("File Area # 1:  Uploads\n\n"
           "BIG.ZIP      12345678  01-05-00  Twelve megabytes\n"
           "GONE.ZIP      OFFLINE  12-31-99  Gone from the disk\n"
           "MY-FILE.ZIP     0,042  01-01-00  A hyphenated name\n\n"
           "3 files, 12,345,720 bytes, 1 OFFLINE\n\n"
           "File Area # 2:  Disc\n\n"
           "ANSI.ZIP        2,048  12-30-99  ANSI art\n\n"
           "1 file, 2,048 bytes, 0 OFFLINE\n\n"
           "Total: 2 areas, 4 files, 12,347,768 bytes, 1 OFFLINE\n")},
      {{"--find", "*.*"}, false, 0,
       "1\tPKZ204G.EXE\t202574\t02-01-93\tPKZIP 2.04g\n"
       "1\tBIG.ZIP\t12345678\t01-05-00\tTwelve megabytes\n"
       "1\tGONE.ZIP\tOFFLINE\t12-31-99\tGone from the disk\n"
       "1\tMY-FILE.ZIP\t42\t01-01-00\tA hyphenated name\n"
       "1\tREADME\t1000\t01-06-00\tNo extension \u00e9t\u0398\n"
       "2\tANSI.ZIP\t2048\t12-30-99\tANSI art\n"
       "2\tDOOM.ZIP\t2394717\t05-25-95\tDOOM shareware\n"},
      {{"--find", "*"}, false, 0, "1\tREADME\t1000\t01-06-00\tNo extension \u00e9t\u0398\n"},
      {{"--find", "readme"}, false, 0, "1\tREADME\t1000\t01-06-00\tNo extension \u00e9t\u0398\n"},
      {{"--find", "a*.Z?P"}, false, 0, "2\tANSI.ZIP\t2048\t12-30-99\tANSI art\n"},
      {{"--find", "?Y-FILE.ZIP", "1"}, false, 0,
       "1\tMY-FILE.ZIP\t42\t01-01-00\tA hyphenated name\n"},
      {{"--find", "*.ZIP", "2"}, false, 0,
       "2\tANSI.ZIP\t2048\t12-30-99\tANSI art\n2\tDOOM.ZIP\t2394717\t05-25-95\tDOOM shareware\n"},
      {{"--find-text", "uploaded by"}, false, 0, "1\tPKZ204G.EXE\t202574\t02-01-93\tPKZIP 2.04g\n"},
      {{"--find-text", "EPISODE"}, false, 0,
       "2\tDOOM.ZIP\t2394717\t05-25-95\tDOOM shareware\n"},
      // The argument is UTF-8, the listing CP437.
      {{"--find-text", "\u00e9t\u0398"}, false, 0,
       "1\tREADME\t1000\t01-06-00\tNo extension \u00e9t\u0398\n"},
      {{"--find", "NOTHING.*"}, false, 1, ""},
      {{"--find-text", "nowhere"}, false, 1, ""},
      {{"--find-text", "comment"}, false, 1, ""},
      {{"--find-text", "header"}, false, 1, ""},
      {{"--list", "9"}, false, 2, "", "orvanto: there is no area 9 (the host has 4)\n"},
      {{"--find", "*.ZIP", "5"}, false, 2, "", "orvanto: there is no area 5 (the host has 4)\n"},
  };
  // shown spells out the row's arguments, since a failed check would otherwise give a source line
  // that is the same for all rows.
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    // A sanitizer's runtime takes no library preloaded before it: the
    // rows of a faked day are left to the plain build there.
    if (c.faked_day && kBuiltWithSanitizer) continue;
    // A missing library fails the row instead of skipping it, so the counting of days cannot go
    // untested unnoticed. The row is then not run: under the real date its entries would be too
    // old for --new and the output would differ for the wrong reason.
    if (c.faked_day && !faketime) {
      ADD_FAILURE() << "libfaketime is needed for " << shown;
      continue;
    }
    BinaryOutcome o = Run(c.args, c.faked_day);
    EXPECT_EQ(o.status, c.status) << shown << "\n" << o.err;
    EXPECT_EQ(o.out, c.out) << shown;
    EXPECT_EQ(o.err, c.err) << shown;
  }
}

namespace {

// What a JSON parser reads in text: the values named by the Python
// expressions, one a line (j is the parsed object).
std::string Parsed(HostBuilder& host, const std::string& text, const std::string& expressions) {
  // Overwritten on each call; python3 runs in the host's root and opens the file by its bare name.
  host.WriteFile("parsed.json", text);
  // The expressions become the items of one Python list, so two parted by a comma print two lines.
  // json.dumps escapes what is not ASCII and turns tuples into arrays, which is why the expected
  // values are spelled that way.
  BinaryOutcome o = RunBinary("/usr/bin/python3", host.root(),
                              {"-c", "import json\nj = json.load(open('parsed.json', "
                                     "encoding='utf-8'))\nfor v in [" +
                                         expressions + "]: print(json.dumps(v))"});
  // Text that is no JSON makes json.load raise before the first print: this check fails and the
  // result is an empty string, which the append test below counts as a run that was not clean.
  EXPECT_EQ(o.status, 0) << o.err << text;
  return o.out;
}

}  // namespace

TEST_F(FileLists, TheJsonFormParsesWithEveryEntryAndTheTotals) {
  BinaryOutcome o = Run({"--list", "--format", "json", "1", "2"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The JSON form carries values, not the look of the listing: OFFLINE becomes null, 0,042 becomes
  // 42, and the years get their century, 93 giving 1993 and 00 giving 2000.
  EXPECT_EQ(Parsed(host, o.out,
                   "[a['number'] for a in j['areas']], [a['name'] for a in j['areas']], "
                   "[a['path'] for a in j['areas']], j['areas'][0]['entries'][0], "
                   "[e['size'] for e in j['areas'][0]['entries']], "
                   "[e['date'] for e in j['areas'][0]['entries']], "
                   "j['areas'][0]['entries'][4]['description'], "
                   "[(a['files'], a['bytes'], a['offline']) for a in j['areas']], j['totals']"),
            "[1, 2]\n"
            "[\"Uploads\", \"Disc\"]\n"
            "[\"C:\\\\ONE\\\\\", \"C:\\\\CD\\\\\"]\n"
            "{\"name\": \"PKZ204G.EXE\", \"size\": 202574, \"date\": \"1993-02-01\", "
            "\"description\": [\"PKZIP 2.04g\", \"Compression for DOS\", \"Uploaded By: Sysop\"]}\n"
            "[202574, 12345678, null, 42, 1000]\n"
            "[\"1993-02-01\", \"2000-01-05\", \"1999-12-31\", \"2000-01-01\", \"2000-01-06\"]\n"
            "[\"No extension \\u00e9t\\u0398\"]\n"
            "[[5, 12549294, 1], [2, 2396765, 0]]\n"
            "{\"areas\": 2, \"files\": 7, \"bytes\": 14946059, \"offline\": 1}\n");
  // The format is given with an equals sign here. PKZ204G.EXE and README do not match *.ZIP, which
  // leaves 3 hits in area 1 and 2 in area 2, so the count is 5.
  BinaryOutcome hits = Run({"--find", "*.ZIP", "--format=json"});
  ASSERT_EQ(hits.status, 0) << hits.err;
  EXPECT_EQ(Parsed(host, hits.out, "[(h['area'], h['name'], h['size']) for h in j['hits']], j['count']"),
            "[[1, \"BIG.ZIP\", 12345678], [1, \"GONE.ZIP\", null], [1, \"MY-FILE.ZIP\", 42], "
            "[2, \"ANSI.ZIP\", 2048], [2, \"DOOM.ZIP\", 2394717]]\n5\n");
  // A search without a hit still prints a complete object, so a script can parse the output
  // whether the status is 0 or 1.
  BinaryOutcome none = Run({"--find-text", "nowhere", "--format", "json"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(Parsed(host, none.out, "j"), "{\"hits\": [], \"count\": 0}\n");
}

// The list goes in place whole: the old file until the new one is complete,
// nothing left beside it.
TEST_F(FileLists, OutputReplacesTheFileWholeAndLeavesNothingBesideIt) {
  host.MakeDir("www");
  host.WriteFile("www/ALLFILES.TXT", "yesterday's list");
  BinaryOutcome o = Run({"--list", "--output", "www/ALLFILES.TXT", "2"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(host.ReadFile("www/ALLFILES.TXT"),
            Dos(kAreaTwo + "Total: 1 area, 2 files, 2,396,765 bytes, 0 OFFLINE\n"));
  // The folder is read back whole, so a leftover shows up under whatever name it has.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(host.root() + "/www"))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"ALLFILES.TXT"});
  // A folder that is not there: said, and nothing written.
  BinaryOutcome failed = Run({"--list", "--output", "nowhere/ALLFILES.TXT"});
  // Status 3 stands for a list that could not be written; the missing folder is not made on the
  // way either.
  EXPECT_EQ(failed.status, 3) << failed.err;
  EXPECT_NE(failed.err.find("orvanto: cannot write"), std::string::npos) << failed.err;
  EXPECT_FALSE(host.Exists("nowhere"));
}

// The commands that change nothing never write a host's file: a CONFS.DAT
// shorter than the areas stays as it is (the screens would grow it).
TEST_F(FileLists, TheReadOnlyCommandsLeaveAShortConfsAsItIs) {
  // One byte for four areas: the short file that must survive every command below.
  host.WriteConfs({2});
  const std::vector<std::vector<std::string>> commands = {
      {"--list"}, {"--find", "*"}, {"--find-text", "dos"}, {"--check"}, {"--check", "--content"}};
  for (const auto& args : commands) {
    BinaryOutcome o = Run(args);
    // Status 1 is an answer too, as for a search without hits, so what --check makes of this board
    // does not matter here.
    EXPECT_LE(o.status, 1) << args[0] << "\n" << o.err;
    EXPECT_EQ(host.ReadFile("CONFS.DAT"), std::string("\2", 1)) << args[0];
  }
}

// Another ORVANTO rewriting an area holds its lock: the lists neither wait
// for it nor take one of their own.
TEST_F(FileLists, TheListsTakeNoLockAndWaitForNone) {
  // holder lives to the end of the test, so both runs meet the lock on area 1. Were the lock not
  // taken, they would pass without proving anything, hence the check that follows.
  LockHolder holder(host.HostPath("C:\\ONE\\"));
  ASSERT_TRUE(holder.holding());
  // With 60000 ms allowed, a run that did wait would stand out as a long delay instead of being
  // hidden by a short limit.
  BinaryOutcome o = RunBinary(ORVANTO_BINARY, host.root(), {"--find", "PKZ*.*"},
                              {"ORVANTO_LOCK_WAIT_MS=60000"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1\tPKZ204G.EXE\t202574\t02-01-93\tPKZIP 2.04g\n");
  BinaryOutcome list = RunBinary(ORVANTO_BINARY, host.root(), {"--list", "1"},
                                 {"ORVANTO_LOCK_WAIT_MS=60000"});
  EXPECT_EQ(list.status, 0) << list.err;
}

// The host appends uploads while the lists are made: every run reads the
// listing without a complaint, each line whole.
TEST_F(FileLists, AListingTheHostAppendsToIsReadWithoutError) {
  host.WriteListing("C:\\EMPTY\\SFFILES.BBS", {"Nothing here yet"}, {});
  int runs = 0, clean = 0;
  // One listing has entries, one a header alone, and one is the CD-ROM area's. They grow under the
  // runs, so no total can be foretold and each run is judged by its form: status 0, nothing on
  // standard error, and JSON that parses.
  AppendRaceResult race = RaceAppends(
      {host.HostPath("C:\\ONE\\SFFILES.BBS"), host.HostPath("C:\\EMPTY\\SFFILES.BBS"),
       host.HostPath("C:\\CD\\SFFILES.2")},
      [&] {
        for (int i = 0; i < 20; ++i) {
          BinaryOutcome o = Run({"--list", "--format", "json"});
          ++runs;
          if (o.status == 0 && o.err.empty() &&
              !Parsed(host, o.out, "j['totals']['files']").empty())
            ++clean;
        }
      });
  // Without at least one append the runs would have met no writer, and 20 clean ones would say
  // nothing about the race.
  EXPECT_GT(race.written, 0);
  EXPECT_EQ(clean, runs);
}

// The text list is the listing's bytes, for the DOS caller's download: a
// description's ANSI colours reach a file as they are. The utf8 and json
// forms, and the searches, show every control byte as its glyph.
TEST_F(FileLists, TheTextListKeepsControlBytesAndTheOtherFormsShowThem) {
  // Replaces the listing of area 1 by a single entry whose description holds the byte 0x1B, ESC,
  // twice.
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {},
                    {EntryLine("ANSI.ZIP", 100, "01-01-99", "\x1b[1;31mRed\x1b[0m art")});
  const BinaryOutcome text = Run({"--list", "1"});
  EXPECT_NE(text.out.find("\x1b[1;31mRed\x1b[0m art\r\n"), std::string::npos) << text.out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--list", "--format", "utf8", "1"},
        std::vector<std::string>{"--list", "--format", "json", "1"},
        std::vector<std::string>{"--find", "ANSI.ZIP"}}) {
    const BinaryOutcome shown = Run(args);
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << args[0] << " " << args[1];
    // ESC shows as U+2190, the left arrow that CP437 draws for 0x1B. The rest of each sequence,
    // such as [1;31m, is printable text and stays as it is.
    EXPECT_NE(shown.out.find("\u2190[1;31mRed\u2190[0m art"), std::string::npos) << shown.out;
  }
}
