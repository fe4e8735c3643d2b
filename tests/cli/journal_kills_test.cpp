// The journal where a run ends at any moment, and where the host writes
// meanwhile: a change and its undo killed at every file operation leave no
// visible change without its record, a record whose change never happened
// is marked not done by the next run, and nothing is lost; the host's lines
// appended during a change and during its undo are all kept.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/seam/file_ops.h"
#include "support/host_builder.h"
#include "support/in_child.h"
#include "support/journal_state.h"
#include "support/run_binary.h"

namespace {

const std::string kC = EntryLine("C.ZIP", 3, "03-03-96", "Third");
const std::string kA = EntryLine("A.ZIP", 5, "01-01-95", "Gone");
const std::string kB = EntryLine("B.ZIP", 4, "02-02-97", "Second");

// The host's writer: each time it is called, one more upload's line at the
// end of the listing, through a descriptor of its own, up to g_most lines.
std::string g_listing;
int g_appended = 0, g_most = 0;
std::string HostLine(int n) {
  return EntryLine("HOST" + std::to_string(n) + ".ZIP", 1, "04-04-98", "Upload");
}
void HostAppendsALine() {
  if (g_appended >= g_most) return;
  const int fd = open(g_listing.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return;
  const std::string line = HostLine(++g_appended) + "\r\n";
  if (write(fd, line.data(), line.size()) < 0) {}
  close(fd);
}

class JournalKills : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.MakeDir("C:\\ONE\\");
    host.MakeDir("C:\\TWO\\");
    host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.WriteConfs({0, 0});
    host.Enter();
    g_listing = host.HostPath("C:\\ONE\\SFFILES.BBS");
  }
  void Reset() {
    for (const char* dir : {"C:\\ONE\\", "C:\\TWO\\"}) {
      host.Remove(dir);
      host.WriteFile(std::string(dir) + "SFFILES.BBS", kListing);
      host.WriteFile(std::string(dir) + "C.ZIP", "ccc");
      host.WriteFile(std::string(dir) + "B.ZIP", "bbbb");
    }
    StartWithoutJournal();
  }
  // The command line in a child, killed at operation n (0: not killed), or
  // with the host appending at every flush.
  static int RunInChild(long n, std::vector<std::string> args, bool host_appends = false) {
    return InChild([&] {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      std::vector<char*> argv{const_cast<char*>("orvanto")};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (n > 0) file_faults::HookNth(n, [] { raise(SIGKILL); });
      if (host_appends) file_faults::HookEvery(FileOp::kFlush, HostAppendsALine);
      _exit(RunCommandLine(static_cast<int>(argv.size()) - 1, argv.data()).status);
    });
  }
  // The changes the history shows for area 1, by what made them.
  std::vector<std::string> HistoryOfAreaOne() {
    BinaryOutcome o = RunBinary(ORVANTO_BINARY, host.root(), {"--history", "1"});
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> made;
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::istringstream split(line);
      for (std::string part; std::getline(split, part, '\t');) f.push_back(part);
      if (f.size() == 5) made.push_back(f[2]);
    }
    return made;
  }

  const std::string kListing = "Banner\r\n" + kC + "\r\n" + kA + "\r\n" + kB + "\r\n";
  const std::string kPurged = "Banner\r\n" + kC + "\r\n" + kB + "\r\n";
  HostBuilder host;
};

TEST_F(JournalKills, AChangeKilledAtAnyStepShowsOnlyWithItsRecordAndIsJudgedAfterwards) {
  Reset();
  ASSERT_EQ(RunInChild(0, {"--purge-offline"}), 0);
  ASSERT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), kPurged);
  long kills = 0, shown = 0, not_done = 0;
  for (long n = 1;; ++n) {
    Reset();
    const int code = RunInChild(n, {"--purge-offline"});
    if (code != 128 + SIGKILL) {
      EXPECT_EQ(code, 0) << "operation " << n;
      break;
    }
    ++kills;
    const std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
    ASSERT_TRUE(listing == kListing || listing == kPurged) << "killed at " << n << ":\n" << listing;
    const std::string journal = host.Exists("ORVANTO.JNL") ? host.ReadFile("ORVANTO.JNL") : "";
    const std::vector<std::string> history = HistoryOfAreaOne();
    if (listing == kPurged) {
      // The change shows: its record is on disk, and the history has it.
      ++shown;
      EXPECT_NE(journal.find("by=--purge-offline\tarea=1\t"), std::string::npos) << n;
      EXPECT_EQ(history, std::vector<std::string>{"--purge-offline"}) << n;
    } else {
      EXPECT_TRUE(history.empty()) << "killed at " << n;
    }
    // The next run that writes marks what the killed one left without an
    // outcome, and does the work.
    EXPECT_EQ(RunInChild(0, {"--purge-offline"}), 0) << n;
    EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), kPurged) << n;
    const std::string judged = host.ReadFile("ORVANTO.JNL");
    if (journal.find("by=--purge-offline\tarea=1\t") != std::string::npos && listing == kListing &&
        journal.find("\n1\tnot-done") == std::string::npos) {
      EXPECT_NE(judged.find("\n1\tnot-done\tjudged\n"), std::string::npos) << n << "\n" << judged;
      ++not_done;
    }
    EXPECT_EQ(HistoryOfAreaOne(), std::vector<std::string>{"--purge-offline"}) << n;
  }
  EXPECT_GT(kills, 20);
  EXPECT_GT(shown, 0);
  EXPECT_GT(not_done, 0);
}

TEST_F(JournalKills, AnUndoKilledAtAnyStepLosesNothingAndTellsWhatItDid) {
  Reset();
  ASSERT_EQ(RunInChild(0, {"--purge-offline", "1"}), 0);
  ASSERT_EQ(RunInChild(0, {"--undo", "1"}), 0);
  ASSERT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), kListing);
  const std::string journal_before_undo = [&] {
    Reset();
    EXPECT_EQ(RunInChild(0, {"--purge-offline", "1"}), 0);
    return host.ReadFile("ORVANTO.JNL");
  }();
  long kills = 0;
  for (long n = 1;; ++n) {
    Reset();
    host.WriteFile("C:\\ONE\\SFFILES.BBS", kPurged);
    host.WriteFile("ORVANTO.JNL", journal_before_undo);
    const int code = RunInChild(n, {"--undo", "1"});
    if (code != 128 + SIGKILL) {
      EXPECT_EQ(code, 0) << "operation " << n;
      break;
    }
    ++kills;
    const std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
    ASSERT_TRUE(listing == kPurged || listing == kListing) << "killed at " << n << ":\n" << listing;
    const std::vector<std::string> history = HistoryOfAreaOne();
    if (listing == kListing)
      EXPECT_EQ(history, (std::vector<std::string>{"--purge-offline", "--undo"})) << n;
    else
      EXPECT_EQ(history, std::vector<std::string>{"--purge-offline"}) << n;
    // Whatever the killed undo did, the change is undone in the end, and
    // only once.
    if (listing == kPurged) {
      EXPECT_EQ(RunInChild(0, {"--undo", "1"}), 0) << n;
      EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), kListing) << n;
    } else {
      EXPECT_EQ(RunInChild(0, {"--undo", "1"}), 1) << n;
    }
  }
  EXPECT_GT(kills, 20);
}

TEST_F(JournalKills, TheHostsLinesAppendedDuringAChangeAndItsUndoAreAllKept) {
  Reset();
  g_appended = 0;
  g_most = 12;
  // The host appends an upload at every flush (each listing forced to
  // disk, each record of the journal), twelve in all.
  ASSERT_EQ(RunInChild(0, {"--sort", "1"}, true), 0);
  std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  // The child's count is its own: the lines tell how many it wrote.
  int written = 0;
  while (listing.find(HostLine(written + 1)) != std::string::npos) ++written;
  ASSERT_GT(written, 0);
  for (int i = 1; i <= written; ++i) {
    const std::string line = HostLine(i) + "\r\n";
    EXPECT_EQ(listing.find(line), listing.rfind(line)) << "once: " << i;
  }
  EXPECT_EQ(written, 12);
  g_appended = written;
  g_most = written + 12;
  ASSERT_EQ(RunInChild(0, {"--undo", "1"}, true), 0);
  listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  int after = written;
  while (listing.find(HostLine(after + 1)) != std::string::npos) ++after;
  EXPECT_EQ(after, written + 12);
  // The lines the sort read are back where they stood, and every line of
  // the host's after them, each once.
  ASSERT_EQ(listing.rfind(kListing, 0), 0u) << listing;
  std::size_t size = kListing.size();
  for (int i = 1; i <= after; ++i) {
    const std::string line = HostLine(i) + "\r\n";
    EXPECT_EQ(listing.find(line), listing.rfind(line)) << "once: " << i;
    size += line.size();
  }
  EXPECT_EQ(listing.size(), size) << "nothing else";
}

}  // namespace
