// The real binary run the way cron runs it: arguments, standard output,
// standard error and exit status, and the listings on disk afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "listing/read/listing_file.h"
#include "platform/durable/directory_lock.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"
#include "support/nonregular_files.h"
#include "support/run_binary.h"

namespace {

using Outcome = BinaryOutcome;

// GoogleTest builds a new fixture object for each test, so every test starts from its own host
// tree and nothing one test writes reaches the next.
class CommandLine : public ::testing::Test {
 protected:
  // Area 1 C:\ONE\ and area 2 C:\TWO\, area 3 a CD-ROM area.
  void SetUp() override {
    // Drive C is mapped first because the paths given to the builder below are DOS paths on it.
    // Drive D is never mapped here, so area 3 exists only as a row of the area file and as a
    // listing under C:\CD\.
    host.MapDrive('C');
    host.MakeDir("C:\\ONE\\");
    host.MakeDir("C:\\TWO\\");
    host.MakeDir("C:\\CD\\");
    // An area's number is its place in this list, counted from 1. With three rows, area 4 is the
    // first one that does not exist, which the table of mistakes below relies on.
    host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}, {"Disc", "D:\\", true}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
  }
  // The binary works in the host's root directory and inherits this process's environment, so a
  // variable set with setenv before the call reaches it. Tests that need a fixed locale call
  // RunBinary themselves with the extra settings.
  Outcome Run(const std::vector<std::string>& args) {
    return RunBinary(ORVANTO_BINARY, host.root(), args);
  }

  HostBuilder host;
};

// A mistake on the command line ends with status 2 and a message on standard error, while --help
// and --version end with 0. The numbers 0 and x1 are refused as no area numbers at all; 4 is well
// formed but has no area behind it.
TEST_F(CommandLine, OptionsAndTheirMistakes) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // a part of standard output, or ""
    const char* err;  // a part of standard error, or ""
  } const cases[] = {
      {{"--help"}, 0, "Usage: orvanto", ""},
      {{"--version"}, 0, "orvanto 1.", ""},
      {{"--version"}, 0, "archive reader: " ORVANTO_DESCRIBE_BINARY "\n", ""},
      {{"--bogus"}, 2, "", "unknown option '--bogus'"},
      {{"--bogus"}, 2, "", "orvanto --help"},
      {{"--check", "x1"}, 2, "", "'x1' is not an area number"},
      {{"--check", "0"}, 2, "", "'0' is not an area number"},
      {{"--check", "4"}, 2, "", "there is no area 4"},
      {{"--dry-run"}, 2, "", "--dry-run"},
      {{"--check", "--dry-run"}, 2, "", "--dry-run"},
      {{"--verbose"}, 2, "", "option '--verbose' goes with --check"},
      {{"--version", "--verbose"}, 2, "", "option '--verbose' goes with --check"},
      {{"--sort", "--check"}, 2, "", "cannot be given together"},
      {{"--dosbox-conf"}, 2, "", "needs a file"},
  };
  // Rows may repeat the same arguments to look for different parts of the output, as the two
  // --version and the two --bogus rows do.
  for (const Case& c : cases) {
    Outcome o = Run(c.args);
    std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(o.status, c.status) << shown << "\n" << o.err;
    // Searching for "" succeeds at position 0, so an empty expectation accepts any text. That is
    // why the rows with status 2 need the separate test below that standard output is really
    // empty.
    EXPECT_NE(o.out.find(c.out), std::string::npos) << shown << "\n" << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << shown << "\n" << o.err;
    if (c.status == 2) EXPECT_EQ(o.out, "") << shown;
  }
}

// Whatever the shell passes, the messages that quote it reach the terminal
// with their control bytes shown, never acted on.
TEST_F(CommandLine, ArgumentsInMessagesHaveTheirControlBytesShown) {
  // The expected messages quote full paths: a relative configuration name is reported with the
  // host's root directory in front of it.
  const std::string root = host.root();
  struct Case {
    std::vector<std::string> args;
    const char* locale;
    int status;
    std::string err;  // the first line of standard error
  } const cases[] = {
      {{"--check", "\x1b]2;PWN\x07"}, "C.UTF-8", 2,
       "orvanto: '\u2190]2;PWN\u2022' is not an area number"},
      {{"--check", "1\n2"}, "C.UTF-8", 2, "orvanto: '1\u25d92' is not an area number"},
      {{"--\x1b[2J"}, "C.UTF-8", 2, "orvanto: unknown option '--\u2190[2J'"},
      {{"--help", "\2332J"}, "C.UTF-8", 2, "orvanto: unexpected argument '\u00a22J'"},
      {{"--check", "\x1b]2;PWN\x07"}, "C", 2, "orvanto: '?]2;PWN?' is not an area number"},
      // A path given keeps the characters the locale can show.
      {{"--dosbox-conf", "\x1b]2;PWN\x07.conf", "--check"}, "C.UTF-8", 2,
       "orvanto: cannot open DOSBox configuration (" + root +
           "/\u2190]2;PWN\u2022.conf): file not found"},
      {{"--dosbox-conf", "caf\u00e9.conf", "--check"}, "C.UTF-8", 2,
       "orvanto: cannot open DOSBox configuration (" + root + "/caf\u00e9.conf): file not found"},
  };
  for (const Case& c : cases) {
    // LC_ALL overrides the other locale variables, so the outcome does not depend on the machine
    // running the test. In the C locale the glyphs cannot be written and a question mark stands
    // for each.
    Outcome o = RunBinary(ORVANTO_BINARY, root, c.args, {std::string("LC_ALL=") + c.locale});
    std::string shown = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "") + " " + c.locale;
    EXPECT_EQ(o.status, c.status) << shown;
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << shown;
    // Only the first line is compared, since a hint may follow it. If there is no newline, find
    // gives npos and substr takes the whole text. A newline let through raw from the "1\n2"
    // argument would cut the line short and fail here.
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.err) << shown;
  }
}

// A DOS name may hold any byte from 128 up, the terminal's C1 controls too.
TEST_F(CommandLine, AFileNamedInAProblemIsShownAsDosShowsIt) {
  std::string listing;
  // The names run from F10000.ZIP to F42766.ZIP, which makes exactly 32767 entries, the most a
  // listing may hold. The one new file below is therefore the first that finds no room.
  for (int i = 0; i < 32767; ++i)
    listing += EntryLine("F" + std::to_string(10000 + i) + ".ZIP", 1, "01-01-96", "x") + "\r\n";
  host.WriteFile("C:\\ONE\\SFFILES.BBS", listing);
  host.WriteFile("C:\\ONE\\\2332J.ZIP", "new");
  Outcome o = RunBinary(ORVANTO_BINARY, host.root(), {"--catalog", "1"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "orvanto: area 1: the listing is full; \u00a22J.ZIP and the files after it stay "
            "unlisted\n");
  // A full listing must come through byte for byte: no entry is dropped to make room, and the
  // entries whose files are not on disk stay too.
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), listing);
}

// The listings and files are chosen so that each kind of finding turns up at a known place. Within
// area 1 the missing entries come first, in listing order, then the bad line, the unlisted file
// and the name DOS cannot see. Area 3 adds no line.
TEST_F(CommandLine, CheckReportsEveryKindOfFindingInAreaOrder) {
  // HERE.ZIP is listed with its true size and yields no finding. The line number in the bad-line
  // finding counts the banner: Banner is 1, the three entries are 2 to 4, and the bad line is 5.
  // An entry for SFFILES.BBS counts as missing although that file is on disk.
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {"Banner"},
                    {EntryLine("HERE.ZIP", 3, "01-01-96", "There"),
                     EntryLine("GONE.ZIP", 10, "01-01-96", "Missing"),
                     EntryLine("SFFILES.BBS", 10, "01-01-96", "Hand-made"),
                     "a line a save would drop",
                     EntryLine("DUP.ZIP", 4, "01-01-96", "Twice")});
  host.WriteFile("C:\\ONE\\HERE.ZIP", "abc");
  host.WriteFile("C:\\ONE\\DUP.ZIP", "abcd");
  host.WriteFile("C:\\ONE\\NEW.ZIP", "12345");
  host.WriteFile("C:\\ONE\\long name.zip", "x");
  // The lower-case name separates two comparisons: dup.zip is recognised as a duplicate of DUP.ZIP
  // in area 1 and is not called missing, yet DUP.ZIP on disk still counts as unlisted. The
  // duplicate is reported in the later area only.
  host.WriteListing("C:\\TWO\\SFFILES.BBS", {}, {EntryLine("dup.zip", 4, "01-01-96", "Again")});
  host.WriteFile("C:\\TWO\\DUP.ZIP", "abcd");
  Outcome o = Run({"--check"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out,
            "1\tmissing\tGONE.ZIP\tC:\\ONE\\GONE.ZIP\n"
            "1\tmissing\tSFFILES.BBS\tC:\\ONE\\SFFILES.BBS\n"
            "1\tbad-line\t\tline 5: a line a save would drop\n"
            "1\tunlisted\tNEW.ZIP\t5 bytes\n"
            "1\tnot-dos-name\tlong name.zip\tinvisible to DOS: not an 8.3 name\n"
            "2\tduplicate\tdup.zip\talso in area 1\n"
            // Listed as "dup.zip": the catalogue would offer DUP.ZIP again.
            "2\tunlisted\tDUP.ZIP\t4 bytes\n");
  // Naming an area limits the check to it; a clean area finds nothing.
  host.WriteListing("C:\\TWO\\SFFILES.BBS", {}, {EntryLine("DUP.ZIP", 4, "01-01-96", "Again")});
  // Area 1 still lists DUP.ZIP, but a check limited to area 2 does not compare with it, so no
  // duplicate is reported and the status is 0.
  Outcome two = Run({"--check", "2"});
  EXPECT_EQ(two.status, 0) << two.out;
  EXPECT_EQ(two.out, "");
}

// The listing's own files - its backup, and the CD-ROM listings of a
// directory an ordinary area shares with them - are no files of the area:
// the check does not report them and the catalogue does not add them.
TEST_F(CommandLine, TheListingsOwnFilesAreNeitherReportedNorCatalogued) {
  const std::string listing = "Banner\r\n" + EntryLine("A.ZIP", 1, "01-01-96", "A") + "\r\n";
  host.WriteFile("C:\\ONE\\SFFILES.BBS", listing);
  host.WriteFile("C:\\ONE\\A.ZIP", "a");
  // The backup is planted in lower case because the host's file names keep their case and the
  // match must not depend on it. SFFILES.1234 has an extension too long for an 8.3 name, so it
  // would otherwise be reported as not-dos-name.
  host.WriteFile("C:\\ONE\\sffiles.bak", "Banner\r\n");
  host.WriteFile("C:\\ONE\\SFFILES.3", "Disc\r\n");
  host.WriteFile("C:\\ONE\\SFFILES.1234", "Disc\r\n");
  for (const char* command : {"--check", "--catalog"}) {
    Outcome o = Run({command, "1"});
    EXPECT_EQ(o.status, 0) << command << o.err;
    // A command that changes nothing prints no summary line either, so the output is empty for
    // both commands.
    EXPECT_EQ(o.out, "") << command;
  }
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), listing);
}

// Each command has one kind of work here: B.ZIP has grown from 900 to 1500 bytes and A.ZIP is not
// on disk. The purge goes by the disk and not by the size field, since A.ZIP is removed while its
// line still says 5 bytes. Sorting leaves the wrong sizes as they are.
TEST_F(CommandLine, EachCommandPrintsItsChangesAndADryRunWritesNothing) {
  const std::string listing_one =
      "Banner\r\n" + EntryLine("B.ZIP", 900, "02-02-96", "Grew") + "\r\n" +
      EntryLine("A.ZIP", 5, "01-01-96", "Gone") + "\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string listing;  // SFFILES.BBS of area 1 afterwards
  } const cases[] = {
      {{"--resize", "1"},
       "1\tresized\tB.ZIP: 0,900 -> 1,500\n1\tresized\tA.ZIP: 0,5 -> OFFLINE\n"
       "--resize: 2 changes in 1 area\n",
       "Banner\r\n" + EntryLine("B.ZIP", 1500, "02-02-96", "Grew") + "\r\n" +
           EntryLineWithSizeField("A.ZIP", "  OFFLINE", "01-01-96", "Gone") + "\r\n"},
      {{"--purge-offline", "1"}, "1\tpurged\tA.ZIP\n--purge-offline: 1 change in 1 area\n",
       "Banner\r\n" + EntryLine("B.ZIP", 900, "02-02-96", "Grew") + "\r\n"},
      {{"--sort", "1"}, "1\tsorted\tC:\\ONE\\SFFILES.BBS\n--sort: 1 change in 1 area\n",
       "Banner\r\n" + EntryLine("A.ZIP", 5, "01-01-96", "Gone") + "\r\n" +
           EntryLine("B.ZIP", 900, "02-02-96", "Grew") + "\r\n"},
  };
  for (const Case& c : cases) {
    for (bool dry : {true, false}) {
      // Both files are written again before every run, because a real run rewrites the listing and
      // the next case must start from the same state.
      host.WriteFile("C:\\ONE\\SFFILES.BBS", listing_one);
      host.WriteFile("C:\\ONE\\B.ZIP", std::string(1500, 'b'));
      std::vector<std::string> args = c.args;
      if (dry) args.push_back("--dry-run");
      Outcome o = Run(args);
      EXPECT_EQ(o.status, 0) << args[0] << o.err;
      std::string expected = c.out;
      // The dry-run remark belongs at the end of the summary line, so it goes in before the final
      // newline: "1 change in 1 area\n" becomes "1 change in 1 area (dry run: nothing written)\n".
      // The lines for the single changes are the same in both runs.
      if (dry) expected.insert(expected.size() - 1, " (dry run: nothing written)");
      EXPECT_EQ(o.out, expected) << args[0];
      EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), dry ? listing_one : c.listing) << args[0];
      // The backup holds the listing as it was before the command, so one step back is always
      // possible after a real run.
      if (!dry) EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BAK"), listing_one) << args[0];
    }
  }
}

// New entries go after the existing ones, and their names are written in upper case. The file
// able.zip is in lower case on purpose: in plain byte order ZED.ZIP would come before it, but the
// names are ordered as DOS sees them.
TEST_F(CommandLine, CatalogAddsTheUnlistedFilesInNameOrder) {
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {}, {EntryLine("OLD.ZIP", 1, "01-01-96", "Old")});
  host.WriteFile("C:\\ONE\\OLD.ZIP", "o");
  host.WriteFile("C:\\ONE\\ZED.ZIP", "");
  host.WriteFile("C:\\ONE\\able.zip", std::string(512, 'a'));
  // The word "all" takes in the CD-ROM area as well, which is passed over without spoiling the
  // status. The summary counts only areas that changed, hence "2 changes in 1 area".
  Outcome o = Run({"--catalog", "all"});
  EXPECT_EQ(o.status, 0) << o.err;
  std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  // Today's date stands in columns 24-31 of each new line.
  ASSERT_GE(listing.size(), 3u);
  EXPECT_NE(o.out.find("1\tcatalogued\tABLE.ZIP        0,512  "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("1\tcatalogued\tZED.ZIP           0,0  "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("--catalog: 2 changes in 1 area\n"), std::string::npos) << o.out;
  EXPECT_EQ(listing.find(EntryLine("OLD.ZIP", 1, "01-01-96", "Old")), 0u);
  EXPECT_LT(listing.find("ABLE.ZIP"), listing.find("ZED.ZIP"));
  // Neither new file is an archive with a description inside (one is empty, the other is 512
  // letters), so the placeholder text is written.
  EXPECT_NE(listing.find("  [No Description Provided]\r\n"), std::string::npos);
}

// A link owned by neither the directory's owner nor root must count as no file at all. Following
// it would give away the target's size through --resize and its description through --catalog.
TEST_F(CommandLine, APlantedLinkIsNeitherMeasuredNorCatalogued) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as other users";
  const std::string secret = host.HostPath("C:\\PRIVATE\\SECRET.ZIP");
  host.MakeDir("C:\\PRIVATE\\");
  // The target is a real archive with a FILE_ID.DIZ, so a catalogue that followed the link would
  // copy "Private words" into the listing, and the last expectation would catch it.
  ASSERT_TRUE(WriteArchive(secret, "zip", {{"FILE_ID.DIZ", "Private words\r\n"}}));
  const std::string dir = host.HostPath("C:\\ONE");
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {}, {EntryLine("LISTED.ZIP", 900, "01-01-96", "Link")});
  // A stranger's links, one listed and one not, in a directory of a third user.
  for (const char* name : {"LISTED.ZIP", "LURKING.ZIP"}) {
    const std::string link = dir + "/" + name;
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and change the target
    // instead. The directory gets a third owner below, so the link belongs neither to the user
    // running the binary nor to the directory's owner.
    ASSERT_EQ(lchown(link.c_str(), 12345, 12345), 0);
  }
  ASSERT_EQ(chown(dir.c_str(), 23456, 23456), 0);
  Outcome resized = Run({"--resize", "1"});
  EXPECT_EQ(resized.status, 0) << resized.err;
  // The listed link is treated like a file that is gone: its size turns to OFFLINE and the
  // target's real size is never printed.
  EXPECT_EQ(resized.out, "1\tresized\tLISTED.ZIP: 0,900 -> OFFLINE\n--resize: 1 change in 1 area\n");
  Outcome catalogued = Run({"--catalog", "1"});
  EXPECT_EQ(catalogued.status, 0) << catalogued.err;
  EXPECT_EQ(catalogued.out, "");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS").find("Private"), std::string::npos);
}

// A listing that is a stranger's link is not read: neither a check nor a
// rewrite may show or carry the lines of the file it leads to.
TEST_F(CommandLine, AListingThatIsAPlantedLinkIsNotRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as other users";
  host.MakeDir("C:\\PRIVATE\\");
  // Read as a listing, its second line would be shown as a bad line.
  host.WriteFile("C:\\PRIVATE\\SHADOW",
                 EntryLine("A.ZIP", 1, "01-01-96", "x") + "\r\nroot:secret-hash:19000::::::\r\n");
  const std::string dir = host.HostPath("C:\\ONE");
  const std::string link = dir + "/SFFILES.BBS";
  ASSERT_EQ(symlink(host.HostPath("C:\\PRIVATE\\SHADOW").c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), 12345, 12345), 0);
  ASSERT_EQ(chown(dir.c_str(), 23456, 23456), 0);
  for (const char* command : {"--check", "--sort"}) {
    Outcome o = Run({command, "1"});
    // The command fails as a whole here, with a status of its own. This differs from a listing
    // that is a FIFO, where the area is skipped with status 1 and the others are still done.
    EXPECT_EQ(o.status, 5) << command << "\n" << o.err;
    // Both streams are joined before the search, so a line of the target fails the test whether it
    // appears as a finding or inside an error message.
    EXPECT_EQ((o.out + o.err).find("secret"), std::string::npos) << command << "\n" << o.out;
    EXPECT_NE(o.err.find("cannot open C:\\ONE\\SFFILES.BBS"), std::string::npos) << o.err;
  }
}

// The owner of an area's folder may link its listing to a file of its own,
// not make root's --catalog rewrite one of root's.
TEST_F(CommandLine, CatalogWritesThroughTheFolderOwnersLinkOnlyToAFileOfItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as other users";
  constexpr uid_t kOwner = 65534;
  host.MakeDir("C:\\PRIVATE\\");
  const std::string root_file = host.HostPath("C:\\PRIVATE\\ROOTS");
  const std::string old_lines = EntryLine("OLD.ZIP", 1, "01-01-96", "Old") + "\r\n";
  host.WriteFile(root_file, old_lines);
  const std::string dir = host.HostPath("C:\\ONE");
  const std::string link = dir + "/SFFILES.BBS";
  ASSERT_EQ(symlink(root_file.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(chown(dir.c_str(), kOwner, kOwner), 0);
  host.WriteFile("C:\\ONE\\NEW.ZIP", "new");
  Outcome refused = Run({"--catalog", "1"});
  EXPECT_EQ(refused.status, 5) << refused.err;
  EXPECT_NE(refused.err.find("cannot open C:\\ONE\\SFFILES.BBS"), std::string::npos) << refused.err;
  EXPECT_EQ(host.ReadFile(root_file), old_lines);
  struct stat st;
  ASSERT_EQ(stat(root_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_FALSE(host.Exists("C:\\ONE\\SFFILES.BAK"));

  // The same link to a file of its owner's is followed.
  ASSERT_EQ(chown(root_file.c_str(), kOwner, kOwner), 0);
  Outcome followed = Run({"--catalog", "1"});
  EXPECT_EQ(followed.status, 0) << followed.err;
  EXPECT_NE(followed.out.find("1\tcatalogued\tNEW.ZIP"), std::string::npos) << followed.out;
  EXPECT_EQ(host.ReadFile(root_file).find(old_lines), 0u);
  EXPECT_NE(host.ReadFile(root_file).find("NEW.ZIP"), std::string::npos);
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(CommandLine, BusyAndRefusedAreasAreLeftAloneAndSaidSo) {
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {}, {EntryLine("A.ZIP", 5, "01-01-96", "Gone")});
  // Another file there: the area is no drive that is not mounted.
  host.WriteFile("C:\\ONE\\OTHER.TXT", "x");
  host.WriteListing("C:\\CD\\SFFILES.3", {}, {EntryLine("C.ZIP", 5, "01-01-96", "Disc")});
  const std::string before = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  DirectoryLock held;
  ASSERT_TRUE(held.Acquire(host.HostPath("C:\\ONE\\"), 0));
  setenv("ORVANTO_LOCK_WAIT_MS", "50", 1);
  Outcome busy = Run({"--purge-offline", "1"});
  unsetenv("ORVANTO_LOCK_WAIT_MS");
  EXPECT_EQ(busy.status, 1);
  // The same words as the batch sort's.
  EXPECT_EQ(busy.err,
            "orvanto: area 1 skipped: C:\\ONE\\SFFILES.BBS is being rewritten by another ORVANTO\n")
      << busy.err;
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), before);
  held.Release();

  Outcome cd = Run({"--resize", "3"});
  EXPECT_EQ(cd.status, 1);
  EXPECT_NE(cd.err.find("area 3 is a CD-ROM area"), std::string::npos) << cd.err;
  // Over all areas a CD-ROM area is simply not the command's.
  EXPECT_EQ(Run({"--resize"}).status, 0);
}

TEST_F(CommandLine, AStaleTemporaryIsReportedByTheCheckAndSweptByACommandThatWritesNothing) {
  const std::string listing = "Banner\r\n" + EntryLine("A.ZIP", 1, "01-01-96", "A") + "\r\n";
  host.WriteFile("C:\\ONE\\SFFILES.BBS", listing);
  host.WriteFile("C:\\ONE\\A.ZIP", "a");
  // As a killed copy leaves it: a partial file under a hidden name whose
  // lock nobody holds.
  const std::string stale = "C:\\ONE\\.orvanto-move-999999-1";
  // Planting is a function because every sweep below removes the file, so each case needs a new
  // one. Its 1234 bytes are the size the finding must show.
  auto plant = [&] { host.WriteFile(stale, std::string(1234, 'x')); };
  plant();
  Outcome check = Run({"--check", "1"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "1\tstale-temporary\t.orvanto-move-999999-1\t"
            "1234 bytes, left by an interrupted ORVANTO\n");
  EXPECT_TRUE(host.Exists(stale)) << "a check removes nothing";

  // In a directory another ORVANTO works in, nothing can be told stale; the
  // commands go on without waiting for it.
  DirectoryLock held;
  ASSERT_TRUE(held.Acquire(host.HostPath("C:\\ONE\\"), 0));
  Outcome busy_check = Run({"--check", "1"});
  // A lock held by someone else means the temporary may still be in use, so the check does not
  // report it and ends with 0. The sort also ends with 0 because the area is already in order; a
  // command with a change to write would report the area as busy instead.
  EXPECT_EQ(busy_check.status, 0) << busy_check.out;
  EXPECT_EQ(busy_check.out, "");
  Outcome busy_sort = Run({"--sort", "1"});
  EXPECT_EQ(busy_sort.status, 0) << busy_sort.err;
  EXPECT_TRUE(host.Exists(stale));
  // Without this release the commands below would find the directory in use and sweep nothing.
  held.Release();

  // Each command on an area where it changes nothing (a dry run writes
  // nothing, this file included).
  struct Case {
    std::vector<std::string> args;
    bool swept;
  } const cases[] = {
      {{"--sort", "1"}, true},         {{"--resize", "1"}, true},
      {{"--purge-offline", "1"}, true}, {{"--catalog", "1"}, true},
      {{"--sort", "1", "--dry-run"}, false},
  };
  // A.ZIP is on disk with its listed size and is the only entry, so no command has a change to
  // make. The missing backup and the unchanged listing show that sweeping happens without a
  // rewrite.
  for (const Case& c : cases) {
    plant();
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 0) << c.args[0] << o.err;
    EXPECT_EQ(o.out, "") << c.args[0];
    EXPECT_EQ(host.Exists(stale), !c.swept) << c.args[0];
    EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), listing) << c.args[0];
    EXPECT_FALSE(host.Exists("C:\\ONE\\SFFILES.BAK")) << c.args[0];
  }
}

TEST_F(CommandLine, TheDosProgramsArgumentsKeepTheirMeaning) {
  const std::string unsorted = EntryLine("B.ZIP", 1, "01-01-96", "B") + "\r\n" +
                               EntryLine("A.ZIP", 1, "01-01-96", "A") + "\r\n";
  const std::string sorted = EntryLine("A.ZIP", 1, "01-01-96", "A") + "\r\n" +
                             EntryLine("B.ZIP", 1, "01-01-96", "B") + "\r\n";
  for (const char* batch : {"/S", "/s"}) {
    host.WriteFile("C:\\ONE\\SFFILES.BBS", unsorted);
    Outcome o = Run({batch});
    EXPECT_EQ(o.status, 0) << batch << o.err;
    EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), sorted) << batch;
  }
  // Anything else starts the screens, which need a terminal; options after
  // the DOS program's argument are not ours to read.
  host.WriteFile("C:\\ONE\\SFFILES.BBS", unsorted);
  // The first element spells out its type because nested braces alone give the compiler nothing to
  // deduce it from. The case "X --sort" is the telling one: had --sort been read, the listing
  // would come out sorted.
  for (std::vector<std::string> args : {std::vector<std::string>{"X"}, {"-S"}, {"X", "--sort"}}) {
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 1) << args[0];
    EXPECT_NE(o.err.find("orvanto: "), std::string::npos) << o.err;
    EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), unsorted) << args[0];
  }
}

TEST_F(CommandLine, DryRunLeavesEveryFileAsItWas) {
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {"Banner"},
                    {EntryLine("B.ZIP", 9, "01-01-96", "B"), EntryLine("A.ZIP", 9, "01-01-96", "A")});
  host.WriteFile("C:\\ONE\\NEW.ZIP", "new");
  const std::string path = host.HostPath("C:\\ONE\\SFFILES.BBS");
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  for (const char* command : {"--catalog", "--resize", "--purge-offline", "--sort"}) {
    Outcome o = Run({command, "--dry-run"});
    EXPECT_EQ(o.status, 0) << command << o.err;
    EXPECT_NE(o.out.find("1\t"), std::string::npos) << command << ": a change is printed";
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A listing replaced by a new file gets another inode even if its content is the same, and one
    // written in place gets a new modification time. The nanoseconds are compared too, because a
    // run can finish within the same second.
    EXPECT_EQ(after.st_ino, before.st_ino) << command;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << command;
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << command;
    EXPECT_FALSE(host.Exists("C:\\ONE\\SFFILES.BAK")) << command;
  }
  // Nothing but what the test made stands in the directory.
  int names = 0;
  for (const auto& e : std::filesystem::directory_iterator(host.HostPath("C:\\ONE\\"))) {
    (void)e;
    ++names;
  }
  // The two names are SFFILES.BBS and NEW.ZIP. The iterator also returns hidden names, so a
  // temporary or lock file left behind would be counted.
  EXPECT_EQ(names, 2);
}

TEST_F(CommandLine, AListingThatIsNoFileIsReportedAndTheOthersDone) {
  MakeFifo(host.HostPath("C:\\ONE\\SFFILES.BBS"));
  host.WriteListing("C:\\TWO\\SFFILES.BBS", {}, {EntryLine("GONE.ZIP", 1, "01-01-96", "Gone")});
  host.WriteFile("C:\\TWO\\OTHER.TXT", "x");  // no drive that is not mounted
  Outcome purge = Run({"--purge-offline"});
  EXPECT_EQ(purge.status, 1);
  EXPECT_NE(purge.err.find("area 1 skipped: C:\\ONE\\SFFILES.BBS is not a regular file"),
            std::string::npos)
      << purge.err;
  EXPECT_EQ(purge.out, "2\tpurged\tGONE.ZIP\n--purge-offline: 1 change in 1 area, some areas left alone\n");
  Outcome check = Run({"--check", "1"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "1\tnot-a-file\tC:\\ONE\\SFFILES.BBS\tthe listing is not a regular file\n");
}

// A listing of more entries than the table holds is never worked on in
// part: a rewrite of its first entries would drop the rest.
TEST_F(CommandLine, AListingOfTooManyEntriesIsLeftWholeAndSaidSo) {
  std::string big = "Banner\r\n";
  // The entries run downwards from F40000.ZIP, so the listing is unsorted and none of its files is
  // on disk. Sorting, re-sizing and purging would all have work to do if the limit did not stop
  // them.
  for (int i = 40000; i > 0; --i)
    big += EntryLine("F" + std::to_string(i) + ".ZIP", 1, "01-01-96", "Many") + "\r\n";
  host.WriteFile("C:\\ONE\\SFFILES.BBS", big);
  for (const char* command : {"--sort", "--resize", "--purge-offline", "--catalog"}) {
    Outcome o = Run({command, "1"});
    EXPECT_EQ(o.status, 1) << command << "\n" << o.out << o.err;
    EXPECT_NE(o.err.find("area 1 skipped: C:\\ONE\\SFFILES.BBS holds more than 32767 entries"),
              std::string::npos)
        << command << "\n" << o.err;
    EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), big) << command;
    EXPECT_FALSE(host.Exists("C:\\ONE\\SFFILES.BAK")) << command;
  }
  Outcome check = Run({"--check", "1"});
  EXPECT_EQ(check.status, 1);
  // The excess is the only finding: none of the 40000 absent files is reported as missing, because
  // a partly read listing is not judged.
  EXPECT_EQ(check.out, "1\ttoo-many\tC:\\ONE\\SFFILES.BBS\tmore than 32767 entries\n");
}

// A listing larger than a listing can be (an entry and then 64 MiB of the
// host's empty lines, say) is refused whole by every command, as one of
// too many entries is, before it is read.
TEST_F(CommandLine, AListingLargerThanAListingCanBeIsLeftWholeAndSaidSo) {
  std::string big = "Banner\r\n" + EntryLine("ONE.ZIP", 3, "01-01-96", "One") + "\r\n";
  std::string empty_lines;
  for (int i = 0; i < (1 << 19); ++i) empty_lines += "\r\n";
  while (static_cast<off_t>(big.size()) <= kMostListingBytes) big += empty_lines;
  host.WriteFile("C:\\ONE\\SFFILES.BBS", big);
  host.WriteFile("C:\\ONE\\NEW.ZIP", "new");
  // Untouched: the same file, of the same size and time.
  const std::string path = host.HostPath("C:\\ONE\\SFFILES.BBS");
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  auto untouched = [&] {
    struct stat now;
    return stat(path.c_str(), &now) == 0 && now.st_ino == before.st_ino &&
           now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
  };
  const std::string skipped = "area 1 skipped: C:\\ONE\\SFFILES.BBS is larger than 64 MiB\n";
  for (const char* command : {"--sort", "--resize", "--purge-offline", "--catalog", "/S", "--list"}) {
    Outcome o = Run({command});
    EXPECT_EQ(o.status, 1) << command << "\n" << o.out << o.err;
    EXPECT_NE(o.err.find(skipped), std::string::npos) << command << "\n" << o.err;
    EXPECT_TRUE(untouched()) << command;
    EXPECT_FALSE(host.Exists("C:\\ONE\\SFFILES.BAK")) << command;
  }
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), big);
  Outcome find = Run({"--find", "ONE.ZIP"});
  EXPECT_EQ(find.out, "");
  EXPECT_NE(find.err.find(skipped), std::string::npos) << find.err;
  Outcome check = Run({"--check", "1"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "1\ttoo-large\tC:\\ONE\\SFFILES.BBS\tlarger than 64 MiB\n");
}

// The lines a save would drop are reported one by one up to as many as a
// listing holds entries, and the rest in one finding, never all held.
TEST_F(CommandLine, TheCheckCountsTheLinesASaveWouldDropPastAListingsWorth) {
  std::string listing = "Banner\r\n" + EntryLine("ONE.ZIP", 3, "01-01-96", "One") + "\r\n";
  for (int i = 0; i < 32767 + 5; ++i) listing += "\r\n";
  host.WriteFile("C:\\ONE\\SFFILES.BBS", listing);
  host.WriteFile("C:\\ONE\\ONE.ZIP", "one");
  Outcome check = Run({"--check", "1"});
  EXPECT_EQ(check.status, 1);
  std::string expected;
  for (int line = 3; line < 3 + 32767; ++line)
    expected += "1\tbad-line\t\tline " + std::to_string(line) + ": \n";
  expected += "1\tbad-line\t\t5 more lines a save would drop, the first line 32770\n";
  EXPECT_EQ(check.out, expected);
}

TEST_F(CommandLine, WithoutAnAreaFileItSaysWhereItLooked) {
  host.Remove("SFFAREA.DAT");
  Outcome o = Run({"--check"});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("no SFFAREA.DAT in " + host.root()), std::string::npos) << o.err;
}

TEST_F(CommandLine, HyphenatedNamesAreWrittenAsEntryLines) {
  // Catalogued, then re-sized once the file has grown and once it is gone:
  // every line stays an entry line, so the last re-size still finds it.
  host.MakeSizedFile("C:\\ONE\\MY-FILE.ZIP", 42);
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {"Banner"}, {});
  ASSERT_EQ(Run({"--catalog", "1"}).status, 0);
  std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  ASSERT_EQ(listing.substr(0, 8 + 21), "Banner\r\nMY-FILE.ZIP     0,042");
  host.MakeSizedFile("C:\\ONE\\MY-FILE.ZIP", 1234567);
  ASSERT_EQ(Run({"--resize", "1"}).status, 0);
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS").substr(8, 21), "MY-FILE.ZIP  1234,567");
  host.Remove("C:\\ONE\\MY-FILE.ZIP");
  // Another file there: the area is no drive that is not mounted.
  host.WriteFile("C:\\ONE\\OTHER.TXT", "x");
  Outcome gone = Run({"--resize", "1"});
  EXPECT_EQ(gone.status, 0);
  EXPECT_EQ(gone.out, "1\tresized\tMY-FILE.ZIP: 1234,567 -> OFFL,INE\n--resize: 1 change in 1 area\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS").substr(8, 21), "MY-FILE.ZIP  OFFL,INE");
  Outcome purged = Run({"--purge-offline", "1"});
  EXPECT_EQ(purged.out, "1\tpurged\tMY-FILE.ZIP\n--purge-offline: 1 change in 1 area\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), "Banner\r\n");
}

// The entries tell the two orders apart: by name NEW.ZIP would stay first, by date OLD.ZIP from
// 1995 comes before it. OLD.ZIP in front therefore shows that the preference in CONFS.DAT was read
// although the file cannot be written.
TEST_F(CommandLine, AReadOnlyHostIsReadAndItsPreferencesHold) {
  host.WriteConfs({1});
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {}, {EntryLine("NEW.ZIP", 1, "01-01-99", "n"),
                                                   EntryLine("OLD.ZIP", 1, "01-01-95", "o")});
  for (const char* path : {"SFFAREA.DAT", "sfnode.dat", "CONFS.DAT"})
    ASSERT_EQ(chmod(host.HostPath(path).c_str(), 0444), 0);
  Outcome o = Run({"--sort", "1"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS").substr(0, 7), "OLD.ZIP");
}

}  // namespace
