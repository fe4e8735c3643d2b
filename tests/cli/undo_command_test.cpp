// Each change the command line makes, looked up with --history and undone
// with --undo: the listing and the directory (and a toss's INBOUND) as they
// were before the change, with what the host appended since kept at the
// end; an undo a later change stops, named, and let through once that one
// is undone; an undo of a file written since refused; an undo undone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_state.h"
#include "support/host_builder.h"
#include "support/run_binary.h"
#include "support/toss_board.h"

namespace {

using Outcome = BinaryOutcome;

const std::string kC = EntryLine("C.ZIP", 900, "03-03-96", "Third by name, grew");
const std::string kA = EntryLine("A.ZIP", 5, "01-01-95", "Gone");
const std::string kB = EntryLine("B.ZIP", 4, "02-02-97", "Second by name");
const std::string kHost = EntryLine("HOST.ZIP", 7, "04-04-98", "The host's upload");

class UndoCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.MakeDir("C:\\ONE\\");
    host.MakeDir("C:\\TWO\\");
    host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.WriteConfs({0, 0});
    host.WriteFile("TICAREAS.CFG", "FOO 1\n");
    Reset();
  }
  void Reset() {
    for (const char* dir : {"C:\\ONE\\", "C:\\TWO\\"}) {
      host.Remove(dir);
      host.WriteFile(std::string(dir) + "SFFILES.BBS", kListing);
      host.WriteFile(std::string(dir) + "C.ZIP", std::string(1500, 'c'));
      host.WriteFile(std::string(dir) + "B.ZIP", "bbbb");
      host.WriteFile(std::string(dir) + "NEW.ZIP", "new");
    }
    host.Remove("in");
    host.MakeDir("in");
  }
  // INBOUND as the toss is given it, and without its slash.
  std::string Inbound() const { return host.root() + "/in/"; }
  std::string InboundShown() const { return host.root() + "/in"; }
  // A pair for area 1 in INBOUND: NAME.TIC and the file, with more lines.
  void WritePair(const std::string& name, const std::string& bytes,
                 const std::vector<std::string>& more = {}) {
    host.WriteFile("in/" + name, bytes);
    std::string tic = "Area FOO\r\nFile " + name + "\r\nSize " + std::to_string(bytes.size()) +
                      "\r\nCrc " + TicCrcText(bytes) + "\r\nDesc Arrived by echo\r\n";
    for (const std::string& line : more) tic += line + "\r\n";
    host.WriteFile("in/" + name.substr(0, name.find('.')) + ".TIC", tic);
  }
  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return RunBinary(ORVANTO_BINARY, host.root(), args, env);
  }
  // The area's directory but its listing (compared by its bytes).
  std::map<std::string, FileState> Directory(const char* dir) {
    std::map<std::string, FileState> state = DirectoryState(host.HostPath(dir));
    state.erase("SFFILES.BBS");
    return state;
  }
  void HostAppends(const char* dir) {
    host.WriteFile(std::string(dir) + "SFFILES.BBS",
                   host.ReadFile(std::string(dir) + "SFFILES.BBS") + kHost + "\r\n");
  }
  // The history's lines, each split at its TABs.
  std::vector<std::vector<std::string>> History(const std::vector<std::string>& args = {}) {
    std::vector<std::string> all = {"--history"};
    all.insert(all.end(), args.begin(), args.end());
    Outcome o = Run(all);
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
      lines.push_back(fields);
    }
    return lines;
  }
  std::string LastId() {
    auto lines = History();
    return lines.empty() ? "" : lines.back()[0];
  }

  const std::string kListing = "Banner\r\n" + kC + "\r\n" + kA + "\r\n" + kB + "\r\n";
  HostBuilder host;
};

TEST_F(UndoCommand, EachCommandsChangeUndoneGivesTheListingAndTheDirectoryBack) {
  const std::string descript = host.root() + "/DESCRIPT.ION";
  struct Case {
    std::vector<std::string> args;
    const char* what;
    std::string summary;
    std::function<void()> arrange = {};  // what the change needs beyond Reset
    bool rewrites = true;                // the change rewrites the listing
  } const cases[] = {
      {{"--sort", "1"}, "--sort", "sorted by name"},
      {{"--resize", "1"}, "--resize", "2 entries changed"},
      {{"--purge-offline", "1"}, "--purge-offline", "1 entry removed"},
      {{"--catalog", "1"}, "--catalog", "1 entry added"},
      {{"/S"}, "/S", "sorted by name"},
      {{"--toss", Inbound()}, "--toss", "ECHO.ZIP tossed from " + InboundShown(),
       [&] { WritePair("ECHO.ZIP", "echoed"); }},
      // Replaces another name: B.ZIP's line and file go, the file kept.
      {{"--toss", Inbound()}, "--toss", "ECHO.ZIP tossed from " + InboundShown() + ", B.ZIP replaced",
       [&] {
         WritePair("ECHO.ZIP", "echoed", {"Replaces B.ZIP"});
         chmod(host.HostPath("C:\\ONE\\B.ZIP").c_str(), 0604);
         const timespec when[2] = {{820000000, 0}, {820000000, 0}};
         utimensat(AT_FDCWD, host.HostPath("C:\\ONE\\B.ZIP").c_str(), when, 0);
       }},
      // Replaces its own name: the new C.ZIP over the old one, kept.
      {{"--toss", Inbound()}, "--toss", "C.ZIP tossed from " + InboundShown() + ", C.ZIP replaced",
       [&] {
         WritePair("C.ZIP", "a newer C", {"Replaces C.ZIP"});
         chmod(host.HostPath("C:\\ONE\\C.ZIP").c_str(), 0640);
       }},
      {{"--rename-long", "1"}, "--rename-long", "Long name.zip renamed LONGNA~1.ZIP",
       [&] { host.WriteFile("C:\\ONE\\Long name.zip", "long"); }, false},
      {{"--import", descript, "1"}, "--import", "1 entry added from " + descript,
       [&] { host.WriteFile("DESCRIPT.ION", "new.zip The imported description\r\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + (" " + c.summary));
    Reset();
    host.Remove("ORVANTO.JNL");
    if (c.arrange) c.arrange();
    const auto before = Directory("C:\\ONE\\");
    const auto inbound_before = DirectoryState(Inbound());
    Outcome made = Run(c.args);
    ASSERT_EQ(made.status, 0) << made.err;
    if (c.rewrites)
      ASSERT_NE(host.ReadFile("C:\\ONE\\SFFILES.BBS"), kListing);
    else
      ASSERT_NE(Directory("C:\\ONE\\"), before);
    auto history = History({"1"});
    ASSERT_EQ(history.size(), 1u);
    ASSERT_EQ(history[0].size(), 5u);
    EXPECT_TRUE(std::regex_match(history[0][1], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << history[0][1];
    EXPECT_EQ(history[0][2], c.what);
    EXPECT_EQ(history[0][3], "1");
    EXPECT_EQ(history[0][4], c.summary);
    HostAppends("C:\\ONE\\");
    Outcome undone = Run({"--undo", history[0][0]});
    EXPECT_EQ(undone.status, 0) << undone.err << undone.out;
    EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), kListing + kHost + "\r\n");
    EXPECT_EQ(Directory("C:\\ONE\\"), before);
    EXPECT_EQ(DirectoryState(Inbound()), inbound_before);
  }
}

TEST_F(UndoCommand, AnUndoALaterChangeStopsIsRefusedAndNamedThenLetThrough) {
  ASSERT_EQ(Run({"--resize", "1"}).status, 0);  // 1: A.ZIP OFFLINE, C.ZIP's size
  ASSERT_EQ(Run({"--purge-offline", "1"}).status, 0);  // 2: A.ZIP's entry gone
  const std::string purged = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  Outcome refused = Run({"--undo", "1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "orvanto: change 1 cannot be undone: A.ZIP in area 1's listing was changed since, "
            "by change 2 (undo that first)\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), purged);
  Outcome first = Run({"--undo", "2"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "1\tput-back\tA.ZIP\n--undo: change 2 undone: 1 change, change 3\n");
  Outcome then = Run({"--undo", "1"});
  EXPECT_EQ(then.status, 0) << then.err;
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), kListing);
  // The change of another area's listing was never in the way.
  EXPECT_EQ(host.ReadFile("C:\\TWO\\SFFILES.BBS"), kListing);
}

TEST_F(UndoCommand, AnUndoOfFilesWrittenOrTakenSinceIsRefusedAndChangesNothing) {
  // A tossed file the host wrote over since.
  WritePair("ECHO.ZIP", "echoed");
  ASSERT_EQ(Run({"--toss", Inbound()}).status, 0);
  host.WriteFile("C:\\ONE\\ECHO.ZIP", "written over");
  const std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  Outcome refused = Run({"--undo", "1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "orvanto: change 1 cannot be undone: the file C:\\ONE\\ECHO.ZIP was changed since, "
            "by another program\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), listing);
  EXPECT_EQ(host.ReadFile("C:\\ONE\\ECHO.ZIP"), "written over");
  EXPECT_FALSE(host.Exists("in/ECHO.ZIP"));
  EXPECT_FALSE(host.Exists("in/ECHO.TIC"));

  // A long name taken again since its file was given an 8.3 name.
  host.WriteFile("C:\\ONE\\Long name.zip", "long");
  ASSERT_EQ(Run({"--rename-long", "1"}).status, 0);
  host.WriteFile("C:\\ONE\\Long name.zip", "another");
  refused = Run({"--undo", "2"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "orvanto: change 2 cannot be undone: another file took the name C:\\ONE\\Long name.zip "
            "since, by another program\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\LONGNA~1.ZIP"), "long");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\Long name.zip"), "another");
  // Out of the way, the undo goes through, and its own undo renames again.
  host.Remove("C:\\ONE\\Long name.zip");
  Outcome undone = Run({"--undo", "2"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(undone.out, "1\tmoved-back\tC:\\ONE\\Long name.zip\n--undo: change 2 undone: 1 change, change 3\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\Long name.zip"), "long");
  EXPECT_FALSE(host.Exists("C:\\ONE\\.orvanto.longnames"));
  ASSERT_EQ(Run({"--undo", "3"}).status, 0);
  EXPECT_EQ(host.ReadFile("C:\\ONE\\LONGNA~1.ZIP"), "long");
  // The long name is remembered again, as --rename-long wrote it.
  const std::string pairs = host.ReadFile("C:\\ONE\\.orvanto.longnames");
  EXPECT_NE(pairs.find("\nLONGNA~1.ZIP\tLong name.zip\n"), std::string::npos) << pairs;
}

TEST_F(UndoCommand, ATossUndoneAfterALaterTossOfItsNameIsRefusedUntilThatOneIsUndone) {
  WritePair("ECHO.ZIP", "echoed");
  ASSERT_EQ(Run({"--toss", Inbound()}).status, 0);
  WritePair("ECHO.ZIP", "echoed again", {"Replaces ECHO.ZIP"});
  ASSERT_EQ(Run({"--toss", Inbound()}).status, 0);
  EXPECT_EQ(host.ReadFile("C:\\ONE\\ECHO.ZIP"), "echoed again");
  Outcome refused = Run({"--undo", "1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("change 1 cannot be undone: the file C:\\ONE\\ECHO.ZIP was moved or "
                             "removed since, by change 2 (undo that first)\n"),
            std::string::npos)
      << refused.err;
  // The later toss undone: the newer pair back in INBOUND, the first file
  // back in the area from the kept folder.
  Outcome second = Run({"--undo", "2"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(host.ReadFile("in/ECHO.ZIP"), "echoed again");
  EXPECT_TRUE(host.Exists("in/ECHO.TIC"));
  EXPECT_EQ(host.ReadFile("C:\\ONE\\ECHO.ZIP"), "echoed");
  host.Remove("in/ECHO.ZIP");
  host.Remove("in/ECHO.TIC");
  Outcome first = Run({"--undo", "1"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(host.ReadFile("in/ECHO.ZIP"), "echoed");
  EXPECT_FALSE(host.Exists("C:\\ONE\\ECHO.ZIP"));
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), kListing);
}

TEST_F(UndoCommand, ATossWhoseTicCouldNotBeKeptSaysItCannotBeUndone) {
  // Something not a folder holds the kept folder's name in INBOUND.
  host.WriteFile("in/.orvanto-kept", "in the way");
  WritePair("ECHO.ZIP", "echoed");
  ASSERT_EQ(Run({"--toss", Inbound()}).status, 0);
  EXPECT_FALSE(host.Exists("in/ECHO.TIC"));
  const std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  Outcome refused = Run({"--undo", "1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "orvanto: change 1 cannot be undone: ECHO.TIC was erased for good (no folder could be "
            "made there to keep it)\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), listing);
  EXPECT_EQ(host.ReadFile("C:\\ONE\\ECHO.ZIP"), "echoed");
}

TEST_F(UndoCommand, AnUndoUndoneMakesTheChangeAgain) {
  ASSERT_EQ(Run({"--sort", "1"}).status, 0);
  const std::string sorted = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  EXPECT_EQ(sorted, "Banner\r\n" + kA + "\r\n" + kB + "\r\n" + kC + "\r\n");
  ASSERT_EQ(Run({"--undo", "1"}).status, 0);
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), kListing);
  Outcome again = Run({"--undo", "2"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), sorted);
  auto history = History();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[1][4], "undid change 1 (sorted by name)");
  EXPECT_EQ(history[2][4], "undid change 2: change 1 made again");
  // A dry run says the same and writes nothing.
  Outcome dry = Run({"--undo", "3", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "1\treordered\tC:\\ONE\\SFFILES.BBS\n--undo: 1 change (dry run: nothing written)\n");
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), sorted);
  EXPECT_EQ(History().size(), 3u);
}

TEST_F(UndoCommand, TheHistoryTellsEachAreasChangesNewestLast) {
  ASSERT_EQ(Run({"--sort", "1"}).status, 0);
  ASSERT_EQ(Run({"--purge-offline", "2"}).status, 0);
  ASSERT_EQ(Run({"--sort", "2"}).status, 0);
  auto all = History();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0][0], "1");
  EXPECT_EQ(all[2][0], "3");
  auto two = History({"2"});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0][2], "--purge-offline");
  EXPECT_EQ(two[1][2], "--sort");
  EXPECT_EQ(History({"--since", "1"}).size(), 3u);
  // Without any drive mapped it still reads.
  Outcome unmapped = Run({"--history"}, {"ORVANTO_DRIVE_C="});
  EXPECT_EQ(unmapped.status, 0) << unmapped.err;
  EXPECT_EQ(std::count(unmapped.out.begin(), unmapped.out.end(), '\n'), 3);
}

TEST_F(UndoCommand, WhatCannotBeUndoneIsSaidSo) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    const char* err;
  } const cases[] = {
      {{"--undo", "9"}, {}, 1, "orvanto: there is no change 9 in the journal\n"},
      {{"--undo", "x"}, {}, 2, "orvanto: option '--undo' takes the number of a change"},
      {{"--undo", "1"}, {"ORVANTO_JOURNAL=0"}, 1,
       "orvanto: the journal is off (ORVANTO_JOURNAL=0): no change is recorded, so none can be "
       "undone\n"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.args, c.env);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << o.err;
  }
  // With the journal off nothing is recorded.
  ASSERT_EQ(Run({"--sort", "1"}, {"ORVANTO_JOURNAL=0"}).status, 0);
  EXPECT_FALSE(host.Exists("ORVANTO.JNL"));
}

}  // namespace
