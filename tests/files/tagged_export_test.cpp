#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "files/file_list.h"
#include "files/tagged_export.h"
#include "listing/listing.h"
#include "platform/seam/file_ops.h"
#include "support/file_commands_harness.h"
#include "support/temp_leftovers.h"

namespace {

const std::string kIndent(33, ' ');

class TaggedExportTest : public FileCommandsHarness {
 protected:
  void SetUp() override {
    FileCommandsHarness::SetUp();
    MakeAreas(1);
  }
  // Names in the host's root, where the list is written.
  std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    DIR* d = opendir(host.root().c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(TaggedExportTest, TaggedEntriesWithTheirDescriptionLinesUnderEachOther) {
  const std::string three = EntryLine("THREE.ZIP", 512, "05-17-96", "Line one") +
                            "\x02Line two\x02Uploaded By: Sysop";
  const std::string ends = EntryLine("ENDS.ZIP", 1, "05-17-96", "Last") + "\x02";
  const std::string twice = EntryLine("TWICE.ZIP", 2, "05-17-96", "a") + "\x02\x02" + "b";
  host.WriteListing(ListingOf(1), {"Banner"},
                    {three, EntryLine("SKIP.ZIP", 3, "05-17-96", "untagged"), ends, twice});
  OpenArea(1);
  keys.AddChar(' ');
  keys.AddChar(' ');  // SKIP untagged again below
  keys.AddExtended(scan::kUp);
  keys.AddChar(' ');
  keys.AddChar(' ');
  keys.AddChar(' ');
  ExpectCounter("File # 4 of 4    Tagged : 3");
  keys.AddExtended(scan::kF10);
  keys.AddCheck([] { EXPECT_EQ(BarRow(), 4) << "no redraw"; });
  keys.AddChar(27);  // F10 changes nothing: no question
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect("- Select An Area To Work On -", 80)); });
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("TAGGED.LST"),
            "3 tagged files!\r\n\r\n" + three.substr(0, three.find('\x02')) + "\r\n" + kIndent +
                "Line two\r\n" + kIndent + "Uploaded By: Sysop\r\n" +
                ends.substr(0, ends.size() - 1) + "\r\n" + kIndent + "\r\n" +
                twice.substr(0, twice.find('\x02')) + "\r\n" + kIndent + "\x02" + "b\r\n");
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"SFFAREA.DAT", "TAGGED.LST", "drive_c",
                                                   "sfnode.dat"}));
}

TEST_F(TaggedExportTest, NothingTaggedWritesTheCountAndOneEmptyLine) {
  WriteEntries(1, {"A.ZIP"});
  OpenArea(1);
  keys.AddExtended(scan::kF10);
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("TAGGED.LST"), "0 tagged files!\r\n\r\n");
}

TEST_F(TaggedExportTest, AnExistingListInAnyCaseIsReplacedWhole) {
  WriteEntries(1, {"A.ZIP", "B.ZIP"});
  host.WriteFile("tagged.Lst", std::string(5000, 'o'));
  chmod(host.HostPath("tagged.Lst").c_str(), 0640);
  OpenArea(1);
  keys.AddChar(' ');
  keys.AddExtended(scan::kF10);
  keys.AddExtended(scan::kAltU);
  keys.AddExtended(scan::kF10);  // the second list replaces the first
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(host.ReadFile("tagged.Lst"), "0 tagged files!\r\n\r\n");
  EXPECT_FALSE(host.Exists("TAGGED.LST") && RootNames().size() != 4);
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"SFFAREA.DAT", "drive_c", "sfnode.dat",
                                                   "tagged.Lst"}));
  struct stat st;
  ASSERT_EQ(stat(host.HostPath("tagged.Lst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Every file operation of the export failing in turn: the program stops,
// the list under its name is whole and no temporary file is left.
TEST_F(TaggedExportTest, AFailureStopsTheProgramAndLeavesTheOldListWhole) {
  host.Enter();
  host.WriteFile("TAGGED.LST", "old list\r\n");
  Listing.Clear();
  Listing.Append(LineFor("A.ZIP"), 1);
  TaggedCount = 1;
  std::vector<FileOp> trace;
  file_faults::FailNth(0, Errno());
  file_faults::Trace(&trace);
  ExportTagged();
  file_faults::Trace(nullptr);
  long operations = file_faults::Count();
  ASSERT_GT(operations, 3);
  // The new list takes the name by one rename, and the directory is forced
  // to disk after it.
  ASSERT_EQ(std::count(trace.begin(), trace.end(), FileOp::kRename), 1);
  const long renamed = std::find(trace.begin(), trace.end(), FileOp::kRename) - trace.begin() + 1;
  EXPECT_NE(std::find(trace.begin() + renamed, trace.end(), FileOp::kFlush), trace.end());
  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE(n);
    // A status query that fails on a file just opened is left to the
    // durable-files tests; every other step of the export fails here.
    if (trace[n - 1] == FileOp::kStat) continue;
    host.WriteFile("TAGGED.LST", "old list\r\n");
    file_faults::FailNth(n, Errno(EIO));
    bool stopped = false;
    try {
      ExportTagged();
    } catch (const ProgramEnded& end) {
      stopped = true;
      EXPECT_NE(end.code, 0);
      EXPECT_NE(end.report.find("Tagged.lst"), std::string::npos) << end.report;
    }
    file_faults::Reset();
    // The name holds one whole list, old or new (a failure once the new one
    // is in place, closing it or forcing the directory to disk, still stops
    // the program).
    const std::string now = host.ReadFile("TAGGED.LST");
    const std::string new_list = "1 tagged files!\r\n\r\n" + LineFor("A.ZIP") + "\r\n";
    if (stopped)
      EXPECT_TRUE(now == "old list\r\n" || (now == new_list && n > renamed)) << now;
    else
      EXPECT_EQ(now, new_list);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"SFFAREA.DAT", "TAGGED.LST", "drive_c",
                                                     "sfnode.dat"}));
  }
  Listing.Clear();
  TaggedCount = 0;
}

// Nothing else ever removes what a killed export left beside the list.
TEST_F(TaggedExportTest, AnExportRemovesWhatAKilledExportLeftAndKeepsALiveOnesFile) {
  host.Enter();
  const std::string here = host.root() + "/";
  const std::string stale = LeaveStaleTemp(here, "tagged");
  const std::string other_kind = LeaveStaleTemp(here, "list");
  LiveTemp live(here, "tagged");
  ASSERT_TRUE(live.held());
  Listing.Clear();
  Listing.Append(LineFor("A.ZIP"), 1);
  TaggedCount = 1;
  ExportTagged();
  EXPECT_EQ(host.ReadFile("TAGGED.LST"), "1 tagged files!\r\n\r\n" + LineFor("A.ZIP") + "\r\n");
  EXPECT_FALSE(host.Exists(stale));
  EXPECT_TRUE(host.Exists(live.path()));
  EXPECT_TRUE(host.Exists(other_kind));
  Listing.Clear();
  TaggedCount = 0;
}

TEST_F(TaggedExportTest, AReadOnlyListIsNotReplaced) {
  WriteEntries(1, {"A.ZIP"});
  host.WriteFile("TAGGED.LST", "keep");
  chmod(host.HostPath("TAGGED.LST").c_str(), 0444);
  OpenArea(1);
  keys.AddExtended(scan::kF10);
  EXPECT_EQ(Run(), 5);
  EXPECT_EQ(report, "Runtime error 5: cannot create Tagged.lst (" + host.root() + "/TAGGED.LST)");
  EXPECT_EQ(host.ReadFile("TAGGED.LST"), "keep");
}

TEST(RepeatChar, GivesNCopies) {
  EXPECT_EQ(RepeatChar(' ', 33), Text(std::string(33, ' ')));
  EXPECT_EQ(RepeatChar('x', 0), Text());
}

}  // namespace
