// --toss killed at every file operation: after the kill no payload is lost
// (each lies in INBOUND with its TIC, in its area, or in the bad folder;
// on one file system in exactly one of them), no file a Replaces takes is
// lost (in its area or its kept folder), no entry names a file that is not
// there and no name is listed twice, and no area shows a change without
// the journal's record of it; the next --toss judges what the killed one
// left recorded and finishes the work, leaving what an unbroken run
// leaves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/seam/file_ops.h"
#include "support/host_builder.h"
#include "support/in_child.h"
#include "support/journal_state.h"
#include "support/toss_board.h"

namespace {

// Each payload: the TIC that brings it, the area it is for (0 for a bad
// pair), and its bytes.
struct Payload {
  const char* tic;
  const char* name;
  int area;
  std::string bytes;
};

const std::vector<Payload>& Payloads() {
  static const std::vector<Payload> payloads = {
      {"1.TIC", "A.ZIP", 1, std::string(3000, 'a')},
      {"2.TIC", "B.ZIP", 3, "bbbb"},
      {"3.TIC", "C.ZIP", 1, "replaces the old one"},
      {"4.TIC", "D.ZIP", 2, "dddddd"},
      {"5.TIC", "E.ZIP", 2, "the newer E"},
      {"6.TIC", "F.ZIP", 0, "for nobody"},
  };
  return payloads;
}

const char* const kAreaDirs[] = {"", "C:\\ONE\\", "C:\\TWO\\", "C:\\NEW\\"};

class TossKills : public ::testing::Test {
 protected:
  void Build(const std::string& inbound = "") {
    board = std::make_unique<TossBoard>(host, inbound);
  }
  void Reset() {
    for (const std::string& dir : {host.HostPath("C:\\ONE\\"), host.HostPath("C:\\TWO\\"),
                                   host.HostPath("C:\\NEW\\"), board->inbound() + "BAD/",
                                   board->inbound()})
      for (const std::string& name : TossBoard::Names(dir))
        if (name != "BAD") host.Remove(dir + name);
    host.Remove(board->inbound() + "BAD");
    host.WriteFile("C:\\ONE\\SFFILES.BBS", TossBoard::OldListing());
    host.WriteFile("C:\\ONE\\OLD.ZIP", "12345");
    host.WriteFile("C:\\TWO\\SFFILES.BBS",
                   "Two\r\n" + EntryLine("E.ZIP", 5, "01-01-96", "The old E") + "\r\n");
    host.WriteFile("C:\\TWO\\E.ZIP", "old E");
    StartWithoutJournal();
    const std::time_t now = std::time(nullptr);
    int order = 0;
    for (const Payload& p : Payloads()) {
      const char* tag = p.area == 1 ? "FOO" : p.area == 2 ? "SEC" : p.area == 3 ? "NEW" : "NONE";
      std::vector<std::string> more;
      if (p.area == 2) more.push_back("Pw secret");
      if (std::string(p.name) == "C.ZIP") more.push_back("Replaces OLD.ZIP");
      if (std::string(p.name) == "E.ZIP") more.push_back("Replaces E.ZIP");
      board->WritePair(p.tic, p.name, p.bytes, tag, std::string("About ") + p.name, more);
      board->Stamp(board->inbound() + p.tic, now - 100 + ++order);
    }
    SettleTimes({host.HostPath("C:\\ONE\\"), host.HostPath("C:\\TWO\\"), host.HostPath("C:\\NEW\\"),
                 board->inbound()});
  }
  // Runs --toss in a child killed at operation n (0: not killed).
  int RunKilledAt(long n) {
    std::string inbound = board->inbound();
    return InChild([&] {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      std::vector<char*> argv{const_cast<char*>("orvanto"), const_cast<char*>("--toss"),
                              inbound.data(), nullptr};
      if (n > 0) file_faults::HookNth(n, [] { raise(SIGKILL); });
      _exit(RunCommandLine(3, argv.data()).status);
    });
  }

  // Names of a folder that a comparison looks at: a rewrite's backup and
  // hidden temporary files aside.
  static std::vector<std::string> Kept(const std::string& dir) {
    std::vector<std::string> kept;
    for (const std::string& name : TossBoard::Names(dir))
      if (name != "SFFILES.BAK" && name.rfind(".orvanto-", 0) != 0) kept.push_back(name);
    return kept;
  }
  std::map<std::string, std::vector<std::string>> Snapshot() {
    std::map<std::string, std::vector<std::string>> state;
    for (int area = 1; area <= 3; ++area) {
      const std::string dir = host.HostPath(kAreaDirs[area]);
      state[dir] = Kept(dir);
      if (host.Exists(dir + "SFFILES.BBS")) state[dir].push_back(host.ReadFile(dir + "SFFILES.BBS"));
    }
    state["inbound"] = Kept(board->inbound());
    state["bad"] = TossBoard::Names(board->inbound() + "BAD/");
    return state;
  }

  // Whether a file of these bytes lies in the folder or its kept folder.
  bool InAreaOrKept(const std::string& dir, const std::string& name, const std::string& bytes) {
    if (host.Exists(dir + name) && host.ReadFile(dir + name) == bytes) return true;
    for (const std::string& kept : TossBoard::Names(dir + ".orvanto-kept/"))
      if (host.ReadFile(dir + ".orvanto-kept/" + kept) == bytes) return true;
    return false;
  }

  // An area that shows anything of the toss (its listing changed, a file
  // placed or replaced, a TIC of its gone from INBOUND) has its record in
  // the journal.
  void ExpectRecorded(long n) {
    const std::string journal = host.Exists("ORVANTO.JNL") ? host.ReadFile("ORVANTO.JNL") : "";
    const std::string in = board->inbound();
    for (int area = 1; area <= 3; ++area) {
      const std::string dir = host.HostPath(kAreaDirs[area]);
      bool shows = false;
      const std::string listing = host.Exists(dir + "SFFILES.BBS") ? host.ReadFile(dir + "SFFILES.BBS") : "";
      if (area == 1) shows = listing != TossBoard::OldListing() || !host.Exists(dir + "OLD.ZIP");
      if (area == 2) shows = listing.find("The old E") == std::string::npos || host.ReadFile(dir + "E.ZIP") != "old E";
      if (area == 3) shows = host.Exists(dir + "SFFILES.BBS");
      for (const Payload& p : Payloads())
        if (p.area == area && (!host.Exists(in + p.tic) || (host.Exists(dir + p.name) &&
                                                             host.ReadFile(dir + p.name) == p.bytes)))
          shows = true;
      if (shows)
        EXPECT_NE(journal.find("by=--toss\tarea=" + std::to_string(area) + "\t"), std::string::npos)
            << "area " << area << " changed without its record, kill at " << n;
    }
  }

  // What holds after any kill.
  void ExpectNothingLost(long n, bool one_place) {
    for (int area = 1; area <= 3; ++area) {
      const std::string dir = host.HostPath(kAreaDirs[area]);
      if (!host.Exists(dir + "SFFILES.BBS")) continue;
      const std::string listing = host.ReadFile(dir + "SFFILES.BBS");
      std::set<std::string> listed;
      for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find("\r\n", at);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(at, end - at);
        at = end + 2;
        if (line.size() < 34 || line[25] != '-') continue;
        const std::string name = line.substr(0, line.find(' '));
        EXPECT_TRUE(listed.insert(name).second) << name << " listed twice, kill at " << n;
        EXPECT_TRUE(host.Exists(dir + name)) << name << " listed without its file, kill at " << n;
      }
    }
    const std::string in = board->inbound();
    for (const Payload& p : Payloads()) {
      int found = 0;
      if (host.Exists(in + p.name) && host.ReadFile(in + p.name) == p.bytes) {
        ++found;
        EXPECT_TRUE(host.Exists(in + p.tic)) << p.name << " in INBOUND without its TIC, kill at " << n;
      }
      if (p.area > 0) {
        const std::string placed = host.HostPath(kAreaDirs[p.area]) + p.name;
        if (host.Exists(placed) && host.ReadFile(placed) == p.bytes) ++found;
      }
      for (const std::string& name : TossBoard::Names(in + "BAD/"))
        if (name.rfind(p.name, 0) == 0 && host.ReadFile(in + "BAD/" + name) == p.bytes) ++found;
      EXPECT_GE(found, 1) << p.name << " lost, kill at " << n;
      if (one_place) EXPECT_LE(found, 1) << p.name << " in two places, kill at " << n;
    }
    EXPECT_TRUE(InAreaOrKept(host.HostPath("C:\\ONE\\"), "OLD.ZIP", "12345")) << "OLD.ZIP lost, kill at " << n;
    EXPECT_TRUE(InAreaOrKept(host.HostPath("C:\\TWO\\"), "E.ZIP", "old E")) << "the old E lost, kill at " << n;
  }

  void KillEverywhere(bool one_place) {
    Reset();
    ASSERT_EQ(RunKilledAt(0), 1);
    const auto done = Snapshot();
    ASSERT_EQ(done.at("inbound"), std::vector<std::string>{"BAD"});
    long kills = 0, judged = 0;
    for (long n = 1;; ++n) {
      Reset();
      const int code = RunKilledAt(n);
      if (code != 128 + SIGKILL) {
        EXPECT_EQ(code, 1) << "operation " << n;
        break;
      }
      ++kills;
      ExpectNothingLost(n, one_place);
      ExpectRecorded(n);
      // The next toss judges the records the killed one left without an
      // outcome, and finishes what it began.
      const int again = RunKilledAt(0);
      if (host.ReadFile("ORVANTO.JNL").find("\tjudged") != std::string::npos) ++judged;
      // What the killed toss left to replace is kept by the next one too.
      EXPECT_TRUE(InAreaOrKept(host.HostPath("C:\\ONE\\"), "OLD.ZIP", "12345"))
          << "OLD.ZIP lost after a kill at " << n;
      EXPECT_TRUE(InAreaOrKept(host.HostPath("C:\\TWO\\"), "E.ZIP", "old E"))
          << "the old E lost after a kill at " << n;
      EXPECT_TRUE(again == 0 || again == 1) << "after a kill at " << n;
      EXPECT_EQ(Snapshot(), done) << "after a kill at " << n;
      if (HasFailure()) break;
    }
    EXPECT_GT(kills, 100);
    EXPECT_GT(judged, 0);
  }

  HostBuilder host;
  std::unique_ptr<TossBoard> board;
};

TEST_F(TossKills, AKilledTossLosesNothingAndTheNextOneFinishesIt) {
  Build();
  KillEverywhere(true);
}

TEST_F(TossKills, AKilledTossFromAnotherFileSystemLosesNothing) {
  struct stat shm, root;
  if (stat("/dev/shm", &shm) != 0 || stat(host.root().c_str(), &root) != 0 ||
      shm.st_dev == root.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char folder[] = "/dev/shm/orvanto-kills-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  Build(std::string(folder) + "/in/");
  KillEverywhere(false);
  const std::string command = std::string("rm -rf ") + folder;
  EXPECT_EQ(system(command.c_str()), 0);
}

}  // namespace
