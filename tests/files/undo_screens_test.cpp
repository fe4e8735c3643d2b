// The changes of the screens (a save, D, ALT-D, M, ALT-M, F2 in the area
// list), each undone from the command line: the listings and directories
// as they were before, a file back byte for byte with its mode and times
// and its line at its place, and what the host appended since kept at the
// end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <functional>

#include <sstream>
#include <string>
#include <vector>

#include "areas/area_selector.h"
#include "support/board_state.h"
#include "support/file_commands_harness.h"
#include "platform/seam/file_ops.h"
#include "support/in_child.h"
#include "support/run_binary.h"

namespace {

const std::string kHost = EntryLine("HOST.ZIP", 7, "04-04-98", "The host's upload");

class UndoScreens : public FileCommandsHarness {
 protected:
  void SetUp() override {
    FileCommandsHarness::SetUp();
    MakeAreas(2);
    host.WriteSystem("C:\\SF\\", {2, "Sysop", 0, 0});
  }
  BinaryOutcome Undo(const std::string& id) {
    return RunBinary(ORVANTO_BINARY, host.root(), {"--undo", id});
  }
  // The history's lines as "WHAT AREA" and the id of each.
  std::vector<std::pair<std::string, std::string>> History() {
    BinaryOutcome o = RunBinary(ORVANTO_BINARY, host.root(), {"--history"});
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::istringstream split(line);
      for (std::string part; std::getline(split, part, '\t');) f.push_back(part);
      if (f.size() == 5) lines.push_back({f[0], f[2] + " " + f[3] + ": " + f[4]});
    }
    return lines;
  }
  std::map<std::string, FileState> Directory(int area) {
    std::map<std::string, FileState> state = DirectoryState(host.HostPath(AreaDir(area)));
    state.erase("SFFILES.BBS");
    return state;
  }
  void HostAppends(int area) {
    host.WriteFile(ListingOf(area), host.ReadFile(ListingOf(area)) + kHost + "\r\n");
  }
  // A file's own mode and times, which a kept file must come back with.
  void MarkFile(const std::string& path) {
    const std::string host_path = host.HostPath(path);
    ASSERT_EQ(chmod(host_path.c_str(), 0640), 0);
    struct timespec times[2] = {{1000000000, 123456789}, {946684800, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, host_path.c_str(), times, 0), 0);
  }
};

TEST_F(UndoScreens, ADeleteInTheScreensIsUndoneFromTheCommandLine) {
  WriteEntries(1, {"F1.ZIP", "F2.ZIP", "F3.ZIP"});
  MarkFile(AreaDir(1) + "F2.ZIP");
  const std::string listing = host.ReadFile(ListingOf(1));
  const auto before = Directory(1);
  OpenArea(1);
  keys.AddExtended(scan::kDown);
  keys.AddChar('d');
  ExpectQuestion("Are you sure you want to delete", "F2.ZIP ?", 'y');
  ExpectPage({"F1.ZIP", "F3.ZIP"});
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  ASSERT_FALSE(host.Exists(AreaDir(1) + "F2.ZIP"));
  const auto history = History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].second, "D 1: F2.ZIP deleted");
  EXPECT_EQ(history[1].second, "save 1: 1 entry removed");
  // The check tells the space the kept file takes, a note only.
  BinaryOutcome check = RunBinary(ORVANTO_BINARY, host.root(), {"--check", "1"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "1\tkept-files\tC:\\A1\\\t1 file, " +
                           std::to_string(Content("F2.ZIP").size()) + " bytes kept for --undo\n");
  HostAppends(1);
  BinaryOutcome undone = Undo(history[0].first);
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(undone.out, "1\tput-back\tF2.ZIP\n1\tfile-back\tC:\\A1\\F2.ZIP\n"
                        "--undo: change 1 undone: 2 changes, change 3\n");
  EXPECT_EQ(host.ReadFile(ListingOf(1)), listing + kHost + "\r\n");
  EXPECT_EQ(Directory(1), before);  // F2.ZIP's bytes, mode and times, no kept folder
  EXPECT_EQ(RunBinary(ORVANTO_BINARY, host.root(), {"--check", "1"}).out.find("kept-files"),
            std::string::npos);
}

// D killed at every file operation: the file is where it was or kept,
// never gone, and kept only with the record that says so.
TEST_F(UndoScreens, ADeleteKilledAtAnyStepKeepsTheFileAndItsRecordTogether) {
  long kills = 0, kept = 0;
  for (long n = 1;; ++n) {
    host.Remove(AreaDir(1));
    host.Remove("ORVANTO.JNL");
    WriteEntries(1, {"F1.ZIP", "F2.ZIP"});
    keys = HeadlessBackend();
    RememberedArea = 0;
    OpenArea(1);
    keys.AddChar('d');
    keys.AddChar('y');
    const int code = InChild([&] {
      file_faults::HookNth(n, [] { raise(SIGKILL); });
      Run();
    });
    file_faults::Reset();
    if (code != 128 + SIGKILL) break;
    ++kills;
    std::map<std::string, FileState> dir = Directory(1);
    int copies = 0;
    for (const auto& [name, state] : dir)
      if (!state.folder && state.bytes == Content("F1.ZIP")) ++copies;
    EXPECT_EQ(copies, 1) << "killed at " << n;
    const bool in_place = dir.count("F1.ZIP") != 0;
    const auto history = History();
    if (in_place) {
      EXPECT_TRUE(history.empty()) << n;
    } else {
      ++kept;
      ASSERT_EQ(history.size(), 1u) << n;
      EXPECT_EQ(history[0].second, "D 1: F1.ZIP deleted");
      BinaryOutcome undone = Undo(history[0].first);
      EXPECT_EQ(undone.status, 0) << n << undone.err;
      EXPECT_EQ(host.ReadFile(AreaDir(1) + "F1.ZIP"), Content("F1.ZIP")) << n;
    }
  }
  EXPECT_GT(kills, 10);
  EXPECT_GT(kept, 0);
}

TEST_F(UndoScreens, EveryChangeOfTheScreensIsUndoneWhole) {
  struct Case {
    const char* what;
    std::function<void()> keys;
    const char* history;  // the change undone, as --history names it
    int appended_to;      // the listing the host appends to afterwards
  } const cases[] = {
      {"uncatalogue, saved",
       [this] {
         keys.AddChar('u');
         SaveAndLeave();
       },
       "save 1: 1 entry removed", 1},
      {"an edit, saved",
       [this] {
         keys.AddExtended(scan::kDown);
         keys.AddChar('e');
         keys.AddText("New words");
         keys.AddChar(13);
         keys.AddChar(13);
         SaveAndLeave();
       },
       "save 1: 1 entry changed", 1},
      {"a sort, saved",
       [this] {
         keys.AddExtended(scan::kF2);
         SaveAndLeave();
       },
       "save 1: the order changed", 1},
      {"ALT-D",
       [this] {
         keys.AddExtended(scan::kAltT);
         keys.AddExtended(scan::kAltD);
         ExpectQuestion("Are you sure you want to delete", "all Tagged Files ?", 'y');
         SaveAndLeave();
       },
       "ALT-D 1: 3 files deleted", 1},
      {"M",
       [this] {
         keys.AddChar('m');
         ChooseArea(2);
         SaveAndLeave();
       },
       "M 1: F2.ZIP moved to area 2", 2},
      {"ALT-M",
       [this] {
         keys.AddExtended(scan::kAltT);
         keys.AddExtended(scan::kAltM);
         ChooseArea(2);
         SaveAndLeave();
       },
       "ALT-M 1: 3 files moved to area 2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.Remove("ORVANTO.JNL");
    host.Remove(AreaDir(1));
    host.Remove(AreaDir(2));
    host.MakeDir(AreaDir(2));
    WriteEntries(1, {"F2.ZIP", "F1.ZIP", "F3.ZIP"});
    host.WriteListing(ListingOf(2), {"Two"}, {LineFor("T.ZIP")});
    for (const char* name : {"F1.ZIP", "F2.ZIP", "F3.ZIP"}) MarkFile(AreaDir(1) + name);
    const std::string listing1 = host.ReadFile(ListingOf(1)), listing2 = host.ReadFile(ListingOf(2));
    const auto before1 = Directory(1), before2 = Directory(2);
    keys = HeadlessBackend();
    RememberedArea = 0;  // the area list opens on area 1 again
    OpenArea(1);
    c.keys();
    EXPECT_EQ(Run(), kScriptEnded);
    const auto history = History();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history[0].second, c.history);
    HostAppends(c.appended_to);
    BinaryOutcome undone = Undo(history[0].first);
    EXPECT_EQ(undone.status, 0) << undone.err << undone.out;
    EXPECT_EQ(host.ReadFile(ListingOf(1)), listing1 + (c.appended_to == 1 ? kHost + "\r\n" : ""));
    EXPECT_EQ(host.ReadFile(ListingOf(2)), listing2 + (c.appended_to == 2 ? kHost + "\r\n" : ""));
    EXPECT_EQ(Directory(1), before1);
    EXPECT_EQ(Directory(2), before2);
  }
}

TEST_F(UndoScreens, AMoveToAnotherFileSystemIsUndoneAndTheCopyKept) {
  if (!MapOtherFileSystem('D')) GTEST_SKIP() << "no second file system";
  host.MakeDir("D:\\A3\\");
  host.WriteAreas({{"Area 1", AreaDir(1)}, {"Area 2", AreaDir(2)}, {"Area 3", "D:\\A3\\"}});
  WriteEntries(1, {"F1.ZIP", "F2.ZIP"});
  MarkFile(AreaDir(1) + "F1.ZIP");
  const std::string listing1 = host.ReadFile(ListingOf(1));
  const auto before = Directory(1);
  OpenArea(1);
  keys.AddChar('m');
  ChooseArea(3);
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  ASSERT_EQ(host.ReadFile("D:\\A3\\F1.ZIP"), Content("F1.ZIP"));
  ASSERT_FALSE(host.Exists(AreaDir(1) + "F1.ZIP"));
  const auto history = History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].second, "M 1: F1.ZIP moved to area 3");
  BinaryOutcome undone = Undo(history[0].first);
  EXPECT_EQ(undone.status, 0) << undone.err << undone.out;
  EXPECT_EQ(host.ReadFile(ListingOf(1)), listing1);
  EXPECT_EQ(Directory(1), before);
  EXPECT_EQ(host.ReadFile("D:\\A3\\SFFILES.BBS"), "");
  // The copy the move made is taken away into that directory's kept folder.
  std::map<std::string, FileState> there = DirectoryState(host.HostPath("D:\\A3\\"));
  EXPECT_FALSE(there.count("F1.ZIP"));
  int kept = 0;
  for (const auto& [name, state] : there)
    if (name.rfind(".orvanto-kept/", 0) == 0 && state.bytes == Content("F1.ZIP")) ++kept;
  EXPECT_EQ(kept, 1);
  // Undone again, the move is made again.
  const auto again = History();
  BinaryOutcome redone = Undo(again.back().first);
  EXPECT_EQ(redone.status, 0) << redone.err << redone.out;
  EXPECT_EQ(host.ReadFile("D:\\A3\\F1.ZIP"), Content("F1.ZIP"));
  EXPECT_FALSE(host.Exists(AreaDir(1) + "F1.ZIP"));
}

TEST_F(UndoScreens, TheBatchSortOfTheAreaListIsUndone) {
  const std::vector<std::string> names = {"C.ZIP", "A.ZIP", "B.ZIP"};
  WriteEntries(1, names);
  WriteEntries(2, names);
  host.WriteConfs({0, 0});
  const std::string listing = host.ReadFile(ListingOf(1));
  keys.AddExtended(scan::kF2);  // sort all areas
  EXPECT_EQ(Run(), kScriptEnded);
  ASSERT_NE(host.ReadFile(ListingOf(1)), listing);
  const auto history = History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].second, "F2 1: sorted by name");
  EXPECT_EQ(history[1].second, "F2 2: sorted by name");
  HostAppends(1);
  BinaryOutcome undone = Undo(history[0].first);
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(host.ReadFile(ListingOf(1)), listing + kHost + "\r\n");
  EXPECT_NE(host.ReadFile(ListingOf(2)), listing);
}

}  // namespace
