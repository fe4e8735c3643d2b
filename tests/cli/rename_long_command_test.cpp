// --rename-long run as cron runs it: the short names it gives beside the
// names already there, what the other commands then see of the renamed
// files, and a name taken while it runs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/seam/file_faults.h"
#include "support/host_builder.h"
#include "support/import_board.h"
#include "support/in_child.h"

namespace {

struct Collision {
  const char* what;
  std::vector<std::string> present;  // files in area 1 besides OLD.ZIP and SFFILES.BBS
  std::vector<std::string> folders;  // folders there
  std::string out;                   // the renamed lines and the summary
  std::vector<std::string> after;    // area 1's names afterwards, sorted
};

TEST(RenameLong, ShortNamesNeverCollideWithANameThereInAnyCase) {
  const Collision cases[] = {
      {"~1 taken", {"LONGNA~1.TXT", "Long name.txt"}, {},
       "1\trenamed\tLong name.txt\tLONGNA~2.TXT\n--rename-long: 1 file renamed in 1 area\n",
       {".orvanto.longnames", "LONGNA~1.TXT", "LONGNA~2.TXT", "OLD.ZIP", "SFFILES.BBS"}},
      {"a name equal but for case, an 8.3 name in lower case left as it is",
       {"longna~1.txt", "Long name.txt", "readme.txt"}, {},
       "1\trenamed\tLong name.txt\tLONGNA~2.TXT\n--rename-long: 1 file renamed in 1 area\n",
       {".orvanto.longnames", "LONGNA~2.TXT", "OLD.ZIP", "SFFILES.BBS", "longna~1.txt",
        "readme.txt"}},
      {"two long names alike in their first six characters, a folder's name taken",
       {"Program Files.txt", "Program Guide.txt"}, {"PROGRA~1.TXT"},
       "1\trenamed\tProgram Files.txt\tPROGRA~2.TXT\n"
       "1\trenamed\tProgram Guide.txt\tPROGRA~3.TXT\n"
       "--rename-long: 2 files renamed in 1 area\n",
       {".orvanto.longnames", "OLD.ZIP", "PROGRA~1.TXT", "PROGRA~2.TXT", "PROGRA~3.TXT",
        "SFFILES.BBS"}},
      {"a blank, a second dot, a character DOS refuses, too long an extension",
       {"my file.zip", "a.b.c", "a+b.zip", "notes.text"}, {},
       "1\trenamed\ta+b.zip\tA_B~1.ZIP\n"
       "1\trenamed\ta.b.c\tAB~1.C\n"
       "1\trenamed\tmy file.zip\tMYFILE~1.ZIP\n"
       "1\trenamed\tnotes.text\tNOTES~1.TEX\n"
       "--rename-long: 4 files renamed in 1 area\n",
       {".orvanto.longnames", "AB~1.C", "A_B~1.ZIP", "MYFILE~1.ZIP", "NOTES~1.TEX", "OLD.ZIP",
        "SFFILES.BBS"}},
      {"nothing to rename: quiet", {"readme.txt"}, {"Long Folder"}, "",
       {"Long Folder", "OLD.ZIP", "SFFILES.BBS", "readme.txt"}},
  };
  for (const Collision& c : cases) {
    SCOPED_TRACE(c.what);
    HostBuilder host;
    ImportBoard board(host, ORVANTO_BINARY);
    for (const std::string& name : c.present) board.Place(name, name);
    for (const std::string& folder : c.folders) host.MakeDir(board.Dir() + folder);
    const std::vector<std::string> before = board.Names();
    const BinaryOutcome dry = board.Run({"--rename-long", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(board.Names(), before);
    const BinaryOutcome run = board.Run({"--rename-long"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(board.Names(), c.after);
    // Each file kept its bytes under its new name.
    for (const std::string& name : c.present)
      if (host.Exists(board.Dir() + name)) EXPECT_EQ(host.ReadFile(board.Dir() + name), name);
  }
}

// After the renames the host and every command see the files, and the
// long names are there for --import and --list.
TEST(RenameLong, RenamedFilesAreSeenCataloguedImportedAndListedWithTheirLongNames) {
  HostBuilder host;
  ImportBoard board(host, ORVANTO_BINARY);
  board.Place("Space Quest IV.zip", 4000);
  board.Place("Caf\xC3\xA9 guide.txt", 300);
  board.Place("Other long name.txt", 20);
  BinaryOutcome check = board.Run({"--check", "1"});
  EXPECT_NE(check.out.find("1\tnot-dos-name\tSpace Quest IV.zip\t"), std::string::npos)
      << check.out;
  ASSERT_EQ(board.Run({"--rename-long", "1"}).status, 0);
  check = board.Run({"--check", "1"});
  EXPECT_EQ(check.out.find("not-dos-name"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("1\tunlisted\tSPACEQ~1.ZIP\t4000 bytes\n"), std::string::npos)
      << check.out;

  // A DESCRIPT.ION from the disc names the files by their long names, in
  // UTF-8 and in any case.
  host.WriteFile("DESCRIPT.ION",
                 "\"space quest iv.zip\" Sierra's adventure\r\n"
                 "\"Caf\xC3\xA9 guide.txt\" Where to eat\r\n"
                 "\"Not here.txt\" Never copied\r\n");
  const BinaryOutcome import = board.Run({"--import", "DESCRIPT.ION", "1"});
  EXPECT_EQ(import.status, 1) << import.err;
  EXPECT_EQ(import.out,
            "1\timported\tSPACEQ~1.ZIP\tnamed space quest iv.zip\n"
            "1\timported\tCAF_GU~1.TXT\tnamed Caf\xC3\xA9 guide.txt\n"
            "1\tnot-8.3\tNot here.txt\n"
            "--import: 3 records: 2 imported, 1 not-8.3\n");
  EXPECT_EQ(board.Listing(),
            ImportBoard::ListingBefore() +
                EntryLine("SPACEQ~1.ZIP", 4000, "07-03-96", "Sierra's adventure") + "\r\n" +
                EntryLine("CAF_GU~1.TXT", 300, "07-03-96", "Where to eat") + "\r\n");

  // The catalogue takes the rest.
  const BinaryOutcome catalog = board.Run({"--catalog", "1"});
  EXPECT_NE(catalog.out.find("1\tcatalogued\tOTHERL~1.TXT "), std::string::npos) << catalog.out;

  const BinaryOutcome list = board.Run({"--list", "1", "--format", "json"});
  EXPECT_NE(list.out.find("{\"name\":\"SPACEQ~1.ZIP\",\"long_name\":\"Space Quest IV.zip\","
                          "\"size\":4000"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("{\"name\":\"CAF_GU~1.TXT\",\"long_name\":\"Caf\xC3\xA9 guide.txt\","),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("{\"name\":\"OLD.ZIP\",\"size\":5"), std::string::npos) << list.out;
}

// A long name in a record when the file is still under it: the operator is
// told what would make it importable.
TEST(RenameLong, ARecordOfAFileNotYetRenamedSaysSo) {
  HostBuilder host;
  ImportBoard board(host, ORVANTO_BINARY);
  board.Place("Space Quest IV.zip", 4000);
  host.WriteFile("DESCRIPT.ION", "\"Space Quest IV.zip\" Sierra's adventure\r\n");
  const BinaryOutcome import = board.Run({"--import", "DESCRIPT.ION", "1"});
  EXPECT_EQ(import.status, 1);
  EXPECT_EQ(import.out,
            "1\tnot-8.3\tSpace Quest IV.zip\tthe file is there under this long name; "
            "--rename-long gives it an 8.3 name\n"
            "--import: 1 record: 1 not-8.3\n");
}

TEST(RenameLong, ACdRomAreaNamedIsRefusedAloud) {
  HostBuilder host;
  ImportBoard board(host, ORVANTO_BINARY);
  const BinaryOutcome run = board.Run({"--rename-long", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "orvanto: area 2 is a CD-ROM area; --rename-long leaves it alone\n");
}

// The short name taken between the look at the directory and the rename:
// the rename is refused, the file keeps its long name, the file that took
// the name is untouched, and the record does not claim the rename.
std::string g_taken_path;
void TakeTheName() {
  // Straight to the system, past the seam: this is someone else.
  const int fd = open(g_taken_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    if (write(fd, "theirs", 6) != 6) _exit(99);
    close(fd);
  }
}

TEST(RenameLong, ANameTakenMeanwhileIsNeverReplaced) {
  HostBuilder host;
  ImportBoard board(host, ORVANTO_BINARY);
  board.Place("Long name.txt", "mine");
  board.Place("Other long.txt", "other");
  g_taken_path = board.Dir() + "LONGNA~1.TXT";
  const int status = InChild([&] {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<std::string> args = {"orvanto", "--rename-long", "1"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    file_faults::HookEvery(FileOp::kRename, TakeTheName);
    _exit(RunCommandLine(static_cast<int>(argv.size()) - 1, argv.data()).status);
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(host.ReadFile(board.Dir() + "LONGNA~1.TXT"), "theirs");
  EXPECT_EQ(host.ReadFile(board.Dir() + "Long name.txt"), "mine");
  EXPECT_EQ(host.ReadFile(board.Dir() + "OTHERL~1.TXT"), "other");
  EXPECT_EQ(host.ReadFile(board.Dir() + ".orvanto.longnames"),
            "ORVANTO long names 1\nOTHERL~1.TXT\tOther long.txt\n");
  // The next run gives it the next free name.
  const BinaryOutcome again = board.Run({"--rename-long", "1"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out,
            "1\trenamed\tLong name.txt\tLONGNA~2.TXT\n--rename-long: 1 file renamed in 1 area\n");
  EXPECT_EQ(host.ReadFile(board.Dir() + ".orvanto.longnames"),
            "ORVANTO long names 1\nOTHERL~1.TXT\tOther long.txt\nLONGNA~2.TXT\tLong name.txt\n");
}

}  // namespace
