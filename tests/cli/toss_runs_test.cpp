// Whole --toss runs: many pairs into several areas, an area without a
// listing, INBOUND on another file system, the hold running out, a dry run,
// a map that cannot be used, and two tosses of one INBOUND at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/sanitizer.h"
#include "support/host_builder.h"
#include "support/lock_holder.h"
#include "support/run_binary.h"
#include "support/toss_board.h"

namespace {

// The path holds only for an x86_64 system with the multiarch library layout. Elsewhere the test
// that moves the clock finds nothing readable here and is skipped rather than failed.
constexpr char kFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Gives the local date as a listing entry shows it, such as 03-09-97: eight characters and the
// terminator, well within the buffer. Tests compare it with entries the binary dated itself, so
// both sides have to use local time.
std::string Today() {
  char text[16];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(text, sizeof text, "%m-%d-%y", &tm);
  return text;
}

// Each test runs the real binary against its own host and INBOUND and judges the exit status, both
// streams and the files left. The expected statuses follow one rule: 0 when no pair went bad and
// no area was skipped, even if a TIC still waits; 1 when a pair was bad or had to stay behind a
// busy area; 2 when the toss was refused as a whole.
class TossRuns : public ::testing::Test {
 protected:
  // Puts --toss and INBOUND before the caller's arguments, so a test passes only its extra
  // options. The second list holds environment settings.
  BinaryOutcome Toss(std::vector<std::string> args = {}, std::vector<std::string> given = {}) {
    args.insert(args.begin(), {"--toss", board->inbound()});
    std::vector<std::string> env;
    // One string may carry several settings parted by newlines: "A=1\nB=2" becomes two entries.
    // The last piece has no newline, so its end is the string's size, and the start then moves one
    // past it, which ends the loop.
    for (const std::string& each : given)
      for (std::size_t start = 0; start <= each.size();) {
        std::size_t end = each.find('\n', start);
        if (end == std::string::npos) end = each.size();
        env.push_back(each.substr(start, end - start));
        start = end + 1;
      }
    env.push_back("ORVANTO_LOCK_WAIT_MS=0");
    return RunBinary(ORVANTO_BINARY, host.root(), args, env);
  }
  // What a toss has not taken out of INBOUND. The bad folder is filtered out here, so a test that
  // cares whether BAD was made has to ask for it separately.
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (const std::string& name : TossBoard::Names(board->inbound()))
      if (name != "BAD" && name != ".orvanto-kept") left.push_back(name);  // the journal's
    return left;
  }
  HostBuilder host;
  // The initializer uses host, so host must stay declared above it. It is a pointer so that a test
  // can put a board with another INBOUND in its place.
  std::unique_ptr<TossBoard> board = std::make_unique<TossBoard>(host);
};

TEST_F(TossRuns, PairsGoToTheirAreasInOrderAndAnAreaWithoutAListingGetsOne) {
  board->WritePair("1.TIC", "A.ZIP", "aaa", "FOO", "First");
  board->WritePair("2.TIC", "B.ZIP", "bbbb", "NEW", "Into the new area");
  // The busy-area test writes this password as "Secret" for the same tag, and both are expected to
  // be accepted: letter case does not count.
  board->WritePair("3.TIC", "C.ZIP", "cc", "SEC", "Secret", {"Pw SECRET"});
  board->WritePair("4.TIC", "D.ZIP", "dd", "FOO", "Second");
  // Oldest first, whatever the names say.
  const std::time_t now = std::time(nullptr);
  // The times give the order D, A, B, C, but the output goes area by area and uses age only within
  // an area. So D comes before A in area 1, and C in area 2 is printed before B in area 3 although
  // B's TIC is older.
  board->Stamp(board->inbound() + "4.TIC", now - 400);
  board->Stamp(board->inbound() + "1.TIC", now - 300);
  board->Stamp(board->inbound() + "2.TIC", now - 200);
  board->Stamp(board->inbound() + "3.TIC", now - 100);
  const BinaryOutcome run = Toss();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "1\ttossed\tD.ZIP\n1\ttossed\tA.ZIP\n2\ttossed\tC.ZIP\n3\ttossed\tB.ZIP\n"
            "--toss: 4 tossed into 3 areas, 0 replaced, 0 bad, 0 waiting\n");
  const std::string day = Today();
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"),
            TossBoard::OldListing() + EntryLine("D.ZIP", 2, day, "Second") + "\r\n" +
                EntryLine("A.ZIP", 3, day, "First") + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\TWO\\SFFILES.BBS"),
            "Two\r\n" + EntryLine("C.ZIP", 2, day, "Secret") + "\r\n");
  // Created as opening the area creates it, then written as any listing:
  // the empty file's one line is its header, as F8 and a save keep it.
  EXPECT_EQ(host.ReadFile("C:\\NEW\\SFFILES.BBS"),
            "\r\n" + EntryLine("B.ZIP", 4, day, "Into the new area") + "\r\n");
  EXPECT_EQ(host.ReadFile("C:\\NEW\\B.ZIP"), "bbbb");
  EXPECT_TRUE(Left().empty());
  // The bad folder is made only when a pair needs it, so a run without bad pairs must not leave an
  // empty one.
  EXPECT_FALSE(host.Exists(board->inbound() + "BAD"));
  // Nothing left: the next run is quiet.
  const BinaryOutcome again = Toss();
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
  // The summary line is dropped when there was nothing to do; --verbose brings it back with zeros.
  EXPECT_EQ(Toss({"--verbose"}).out, "--toss: 0 tossed into 0 areas, 0 replaced, 0 bad, 0 waiting\n");
}

TEST_F(TossRuns, ADryRunPrintsTheSameLinesAndChangesNothing) {
  board->WritePair("1.TIC", "A.ZIP", "aaa", "FOO", "First", {"Replaces OLD.ZIP"});
  board->WritePair("2.TIC", "B.ZIP", "bbbb", "NOPE");
  const BinaryOutcome dry = Toss({"--dry-run"});
  // A dry run judges the pairs as a real one does, so the unknown area of 2.TIC gives status 1
  // here too.
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.out,
            "1\ttossed\tA.ZIP\n1\treplaced\tOLD.ZIP\n-\tbad\t2.TIC\tunknown-area: NOPE\n"
            "--toss: 1 tossed into 1 area, 1 replaced, 1 bad, 0 waiting (dry run: nothing "
            "written)\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), TossBoard::OldListing());
  EXPECT_TRUE(host.Exists("C:\\ONE\\OLD.ZIP"));
  EXPECT_EQ(Left(), (std::vector<std::string>{"1.TIC", "2.TIC", "A.ZIP", "B.ZIP"}));
  EXPECT_FALSE(host.Exists(board->inbound() + "BAD"));
  // The real run comes second on purpose: it starts from what the dry run left, so equal output
  // also shows that the dry run spoiled nothing. The expected text is the dry output cut before
  // its " (dry run" note, with the line end put back.
  const BinaryOutcome real = Toss();
  EXPECT_EQ(real.out, dry.out.substr(0, dry.out.find(" (dry run")) + "\n");
}

// The same file sent twice, a bad name taken in the bad folder, and two
// TICs naming one file: nothing is ever overwritten or listed twice.
TEST_F(TossRuns, ASecondCopyIsADuplicateAndTheBadFolderNeverOverwrites) {
  board->WritePair("1.TIC", "A.ZIP", "aaa", "FOO", "First");
  ASSERT_EQ(Toss().status, 0);
  // The first round fills the bad folder and the second meets names already taken there. A.ZIP is
  // listed since the toss above, so both rounds must end as duplicates.
  for (int round = 0; round < 2; ++round) {
    board->WritePair("1.TIC", "A.ZIP", "aaa", "FOO", "Again");
    const BinaryOutcome run = Toss();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "-\tbad\t1.TIC\tduplicate: A.ZIP is listed in area 1\n"
                       "--toss: 0 tossed into 0 areas, 0 replaced, 1 bad, 0 waiting\n");
  }
  // The number goes on the moved file's own name, and the reason file follows the name its TIC
  // got: the second round leaves 1.TIC.1 with 1.TIC.1.reason, not 1.TIC.reason.1.
  EXPECT_EQ(TossBoard::Names(board->inbound() + "BAD"),
            (std::vector<std::string>{"1.TIC", "1.TIC.1", "1.TIC.1.reason", "1.TIC.reason",
                                      "A.ZIP", "A.ZIP.1"}));
  // The 51 characters are the 43 of the first line, its newline and "File: A", which is enough to
  // show that the TIC's text follows the reason. The reason still calls the TIC 1.TIC, though it
  // is stored as 1.TIC.1.
  EXPECT_EQ(host.ReadFile(board->inbound() + "BAD/1.TIC.1.reason").substr(0, 51),
            "1.TIC: duplicate: A.ZIP is listed in area 1\nFile: A");
  const std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  // The first and the last place of the name are the same only if it does not occur a second time.
  EXPECT_EQ(listing.find("A.ZIP"), listing.rfind("A.ZIP"));

  // Two TICs for one file: the first takes it, the second finds it listed.
  board->WritePair("2.TIC", "B.ZIP", "bbbb", "FOO", "Once");
  // Only the TIC is written; its CRC is that of the bytes 2.TIC brings. The later time below makes
  // 2.TIC go first, so by its turn this one finds no file in INBOUND, only the entry. Unlike the
  // rounds above, where the file itself came again, that counts as tossed and not as bad.
  board->WriteTic("3.TIC", {"Area FOO", "File B.ZIP", "Crc " + TicCrcText("bbbb")});
  board->Stamp(board->inbound() + "3.TIC", std::time(nullptr) + 5);
  const BinaryOutcome run = Toss();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1\ttossed\tB.ZIP\n1\ttossed\tB.ZIP\n"
                     "--toss: 2 tossed into 1 area, 0 replaced, 0 bad, 0 waiting\n");
  const std::string after = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  EXPECT_EQ(after.find("B.ZIP"), after.rfind("B.ZIP"));
  EXPECT_TRUE(Left().empty());
}

// A pair that waits today has no file once its hold has run out.
TEST_F(TossRuns, AWaitingTicIsBadOnceItsHoldRunsOut) {
  if (access(kFaketime, R_OK) != 0) GTEST_SKIP() << "faketime is not installed";
  if (kBuiltWithSanitizer) GTEST_SKIP() << "a sanitizer's runtime takes no library preloaded before it";
  // LATE.ZIP is never created, so the CRC is not put to the test; what decides is the age of the
  // TIC alone.
  board->WriteTic("W.TIC", {"Area FOO", "File LATE.ZIP", "Crc 1234"});
  // The TIC's time as the disk has it, not moved with the clock.
  const std::string preload = std::string("LD_PRELOAD=") + kFaketime + "\nNO_FAKE_STAT=1";
  // The TIC is written at the real time and only the binary's clock is moved. With no option
  // given, six days must still be within the hold and the eight days used below must be past it.
  for (const char* days : {"+0d", "+6d"}) {
    const BinaryOutcome run = Toss({}, {preload, std::string("FAKETIME=") + days});
    EXPECT_EQ(run.status, 0) << days;
    EXPECT_EQ(run.out, "-\twaiting\tW.TIC\n") << days;
  }
  // A hold of three days is over after four, although the default would still let the TIC wait.
  // This run moves W.TIC to the bad folder, so the folder is cleared and the TIC written anew
  // before the default is tried.
  EXPECT_EQ(Toss({"--hold-days", "3"}, {preload, "FAKETIME=+4d"}).status, 1);
  host.Remove(board->inbound() + "BAD");
  board->WriteTic("W.TIC", {"Area FOO", "File LATE.ZIP", "Crc 1234"});
  const BinaryOutcome late = Toss({}, {preload, "FAKETIME=+8d"});
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.out, "-\tbad\tW.TIC\tno-file: LATE.ZIP\n"
                      "--toss: 0 tossed into 0 areas, 0 replaced, 1 bad, 0 waiting\n");
  EXPECT_TRUE(host.Exists(board->inbound() + "BAD/W.TIC"));
}

TEST_F(TossRuns, AMapThatCannotBeUsedTossesNothing) {
  board->WritePair("1.TIC", "A.ZIP", "aaa");
  struct Case {
    std::string map;  // "" for none
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {"", {}, "orvanto: TICAREAS.CFG: cannot be read (No such file or directory); nothing tossed\n"},
      {"FOO 1\nBAR\n", {}, "orvanto: TICAREAS.CFG:2: not a line TAG AREA [PASSWORD]; nothing tossed\n"},
      {"FOO 9\n", {}, "orvanto: TICAREAS.CFG:1: there is no area 9; nothing tossed\n"},
      {"; comment\n\nCD 4\n", {}, "orvanto: TICAREAS.CFG:3: area 4 is a CD-ROM area; nothing tossed\n"},
      {"FOO 1\nfoo 2\n", {}, "orvanto: TICAREAS.CFG:2: the tag is given already on line 1; nothing tossed\n"},
      {"", {"--tic-areas", "elsewhere.cfg"},
       "orvanto: elsewhere.cfg: cannot be read (No such file or directory); nothing tossed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    // The map of the round before has to go first, or the cases that want no map would find one.
    host.Remove("TICAREAS.CFG");
    if (!c.map.empty()) host.WriteFile("TICAREAS.CFG", c.map);
    const BinaryOutcome run = Toss(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Left(), (std::vector<std::string>{"1.TIC", "A.ZIP"}));
  }
  // Another map, named.
  host.WriteFile("other.cfg", "foo 2\n");
  // The last case left no TICAREAS.CFG, so the pair can only be placed through the named map, and
  // area 2 in the output confirms it. The option is given here with "=", while the case above
  // gives its value as a separate argument.
  const BinaryOutcome run = Toss({"--tic-areas=other.cfg"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2\ttossed\tA.ZIP\n--toss: 1 tossed into 1 area, 0 replaced, 0 bad, 0 waiting\n");
}

TEST_F(TossRuns, ASecondTossOfOneInboundRefusesAloud) {
  board->WritePair("1.TIC", "A.ZIP", "aaa");
  {
    // The lock lasts as long as this block. The toss after it has to succeed, which shows that the
    // refusal came from the lock and left nothing behind that blocks a later run.
    LockHolder other(board->inbound());
    ASSERT_TRUE(other.holding());
    const BinaryOutcome run = Toss();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "orvanto: INBOUND " + board->inbound() +
                           " is being tossed by another ORVANTO; nothing tossed\n");
    EXPECT_EQ(Left(), (std::vector<std::string>{"1.TIC", "A.ZIP"}));
  }
  EXPECT_EQ(Toss().status, 0);
  EXPECT_TRUE(Left().empty());
}

// An area another ORVANTO is rewriting is left alone aloud, as every
// command leaves it; its pairs stay in INBOUND for the next toss, and the
// others go on.
TEST_F(TossRuns, ABusyAreaKeepsItsPairsInInbound) {
  board->WritePair("1.TIC", "A.ZIP", "aaa", "FOO", "First");
  board->WritePair("2.TIC", "C.ZIP", "cc", "SEC", "Secret", {"Pw Secret"});
  board->Stamp(board->inbound() + "2.TIC", std::time(nullptr) + 5);
  {
    // The lock is on the area's folder, not on INBOUND, so the run goes on and only area 1 is
    // passed over: status 1, where a busy INBOUND gives 2.
    LockHolder other(host.HostPath("C:\\ONE\\"));
    ASSERT_TRUE(other.holding());
    const BinaryOutcome run = Toss();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orvanto: area 1 skipped: C:\\ONE\\SFFILES.BBS is being rewritten by "
                       "another ORVANTO\n");
    // The pair left behind is not counted as waiting, which is for a TIC whose file has not come;
    // the summary tells of it in its closing words instead.
    EXPECT_EQ(run.out, "2\ttossed\tC.ZIP\n"
                       "--toss: 1 tossed into 1 area, 0 replaced, 0 bad, 0 waiting, some left "
                       "in INBOUND\n");
    EXPECT_EQ(Left(), (std::vector<std::string>{"1.TIC", "A.ZIP"}));
  }
  const BinaryOutcome run = Toss();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1\ttossed\tA.ZIP\n--toss: 1 tossed into 1 area, 0 replaced, 0 bad, 0 waiting\n");
  EXPECT_TRUE(Left().empty());
}

// --bad names the bad folder, made when first needed; a pair whose file is
// no regular file moves without it.
// With the journal on, a toss keeps what it takes away (the TIC in
// INBOUND's kept folder, the file a Replaces takes in its area's) and
// records it; with it off, both go for good as they always went.
TEST_F(TossRuns, WhatATossTakesAwayIsKeptOnlyWithTheJournal) {
  for (const bool journal : {true, false}) {
    SCOPED_TRACE(journal ? "journal on" : "journal off");
    // Each round starts from the same state. Without this the second would find the first one's
    // journal and kept folders and fail its checks that none exist, and would have no OLD.ZIP left
    // to replace.
    host.Remove("ORVANTO.JNL");
    host.Remove(board->inbound() + ".orvanto-kept");
    host.Remove("C:\\ONE\\.orvanto-kept");
    host.WriteFile("C:\\ONE\\SFFILES.BBS", TossBoard::OldListing());
    host.WriteFile("C:\\ONE\\OLD.ZIP", "12345");
    board->WritePair("1.TIC", "A.ZIP", "aaa", "FOO", "First", {"Replaces OLD.ZIP"});
    const BinaryOutcome run = Toss({}, {journal ? "ORVANTO_JOURNAL=1" : "ORVANTO_JOURNAL=0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1\ttossed\tA.ZIP\n1\treplaced\tOLD.ZIP\n"
                       "--toss: 1 tossed into 1 area, 1 replaced, 0 bad, 0 waiting\n");
    EXPECT_FALSE(host.Exists("C:\\ONE\\OLD.ZIP"));
    EXPECT_TRUE(Left().empty());
    const std::string kept_tic = board->inbound() + ".orvanto-kept/";
    const std::string kept_old = host.HostPath("C:\\ONE\\") + ".orvanto-kept/";
    if (journal) {
      ASSERT_EQ(TossBoard::Names(kept_tic).size(), 1u);
      // A kept file's name contains the original name but need not equal it, so the test searches
      // for it, and below it reads the kept file under whatever name the folder lists.
      EXPECT_NE(TossBoard::Names(kept_tic)[0].find("1.TIC"), std::string::npos);
      ASSERT_EQ(TossBoard::Names(kept_old).size(), 1u);
      EXPECT_EQ(host.ReadFile(kept_old + TossBoard::Names(kept_old)[0]), "12345");
      EXPECT_NE(host.ReadFile("ORVANTO.JNL").find("sum=A.ZIP tossed from "), std::string::npos);
    } else {
      EXPECT_FALSE(host.Exists(kept_tic));
      EXPECT_FALSE(host.Exists(kept_old));
      EXPECT_FALSE(host.Exists("ORVANTO.JNL"));
    }
    // The listing is written anew at the top of the loop, but the tossed file is not part of that
    // reset and would still lie in the area when the next round brings A.ZIP again.
    host.Remove("C:\\ONE\\A.ZIP");
  }
}

TEST_F(TossRuns, BadPairsGoWhereTheOptionSays) {
  board->WritePair("1.TIC", "A.ZIP", "aaa", "NOPE");
  board->WriteTic("2.TIC", {"Area NOPE", "File SUB.ZIP", "Crc 1"});
  // A folder takes the name the second TIC gives as its file. The TIC must still be moved, with
  // its reason, while the folder stays in INBOUND.
  host.MakeDir(board->inbound() + "SUB.ZIP");
  board->Stamp(board->inbound() + "2.TIC", std::time(nullptr) + 5);
  // The folder is not made here; the toss has to create it. The default BAD must then not appear,
  // which is checked at the end because Left() would hide it.
  const std::string bad = host.root() + "/rejected";
  const BinaryOutcome run = Toss({"--bad", bad});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "-\tbad\t1.TIC\tunknown-area: NOPE\n-\tbad\t2.TIC\tunknown-area: NOPE\n"
                     "--toss: 0 tossed into 0 areas, 0 replaced, 2 bad, 0 waiting\n");
  EXPECT_EQ(TossBoard::Names(bad), (std::vector<std::string>{"1.TIC", "1.TIC.reason", "2.TIC",
                                                             "2.TIC.reason", "A.ZIP"}));
  EXPECT_EQ(Left(), std::vector<std::string>{"SUB.ZIP"});
  EXPECT_FALSE(host.Exists(board->inbound() + "BAD"));
}

TEST_F(TossRuns, AnInboundThatIsNoFolderIsAMistake) {
  // Called directly, since Toss() would put the board's own INBOUND on the command line.
  const BinaryOutcome run =
      RunBinary(ORVANTO_BINARY, host.root(), {"--toss", "nowhere"}, {});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "orvanto: INBOUND nowhere: No such file or directory; nothing tossed\n");
}

// INBOUND on another file system: each file is copied, forced to disk and
// only then removed from INBOUND; the bad folder beside it takes its pairs
// by rename.
TEST_F(TossRuns, FromAnotherFileSystemEachFileIsCopiedWhole) {
  struct stat shm, root;
  // Two paths are on one file system when their device numbers are equal. A rename would then do,
  // and the copying this test is about would not take place.
  if (stat("/dev/shm", &shm) != 0 || stat(host.root().c_str(), &root) != 0 ||
      shm.st_dev == root.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char folder[] = "/dev/shm/orvanto-toss-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  board.reset(new TossBoard(host, std::string(folder) + "/in/"));
  const std::string big(3 << 20, 'z');
  board->WritePair("1.TIC", "BIG.ZIP", big, "FOO", "Big");
  // The file replaces one of its own name. The output then has no "replaced" line and the count
  // stays 0, yet the old bytes "12345" must still reach the kept folder, as the end of the test
  // checks.
  board->WritePair("2.TIC", "OLD.ZIP", "newer", "FOO", "Over", {"Replaces OLD.ZIP"});
  board->WritePair("3.TIC", "BAD.ZIP", "x", "NOPE");
  host.WriteFile("C:\\ONE\\OLD.ZIP", "12345");
  chmod((board->inbound() + "BIG.ZIP").c_str(), 0640);
  const BinaryOutcome run = Toss();
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "1\ttossed\tBIG.ZIP\n1\ttossed\tOLD.ZIP\n-\tbad\t3.TIC\tunknown-area: NOPE\n"
                     "--toss: 2 tossed into 1 area, 0 replaced, 1 bad, 0 waiting\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\BIG.ZIP"), big);
  EXPECT_EQ(host.ReadFile("C:\\ONE\\OLD.ZIP"), "newer");
  struct stat copy;
  ASSERT_EQ(stat(host.HostPath("C:\\ONE\\BIG.ZIP").c_str(), &copy), 0);
  // The mask can only be read by setting it, so it is set to 0 and put back at once. The copy
  // should have the source's mode less the mask: 0640 stays 0640 under 022 and becomes 0600 under
  // 077.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(copy.st_mode & 0777, 0640u & ~mask);
  const std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  EXPECT_EQ(listing.find("OLD.ZIP"), listing.rfind("OLD.ZIP"));
  EXPECT_TRUE(Left().empty());
  EXPECT_EQ(TossBoard::Names(board->inbound() + "BAD"),
            (std::vector<std::string>{"3.TIC", "3.TIC.reason", "BAD.ZIP"}));
  // No hidden copy is left in the area; the replaced OLD.ZIP is kept.
  for (const std::string& name : TossBoard::Names(host.HostPath("C:\\ONE\\")))
    if (name != ".orvanto-kept") EXPECT_NE(name[0], '.') << name;
  const std::string kept = host.HostPath("C:\\ONE\\") + ".orvanto-kept/";
  ASSERT_EQ(TossBoard::Names(kept).size(), 1u);
  EXPECT_EQ(host.ReadFile(kept + TossBoard::Names(kept)[0]), "12345");
  // This folder lies outside the host's root, so the test removes it itself.
  std::string command = std::string("rm -rf ") + folder;
  EXPECT_EQ(system(command.c_str()), 0);
}

}  // namespace
