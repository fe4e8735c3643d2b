// The host appending entry lines once a millisecond while ORVANTO rewrites
// listings, and how many of them were lost: the batch sort over 200 areas
// and repeated saves, as before; then every command that rewrites a
// listing, in the screens and on the command line, on listings of 3,400
// and of 30,000 entries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/durable/writer_watch.h"
#include "platform/terminal/headless_backend.h"
#include "platform/terminal/pc_keys.h"
#include "platform/runtime_stop.h"
#include "records/node_record.h"
#include "support/append_race.h"
#include "support/host_builder.h"
#include "support/run_binary.h"
#include "support/toss_board.h"

namespace {

struct Tally {
  int runs = 0, runs_with_loss = 0, failed = 0;
  long written = 0, lost = 0;
  std::string first;  // the first loss or failure seen

  void Add(const AppendRaceResult& race) {
    ++runs;
    written += race.written;
    if (race.missing < 0) {
      ++failed;
    } else if (race.missing > 0) {
      ++runs_with_loss;
      lost += race.missing;
    }
    if (race.missing != 0 && first.empty()) first = race.first_missing;
  }
  bool clean() const { return lost == 0 && failed == 0; }
  void Print(const std::string& what, int entries) const {
    std::printf("%-42s %7d %5d %9ld %7ld %6d", what.c_str(), entries, runs, written, lost, runs_with_loss);
    if (failed > 0) std::printf("   %d failed", failed);
    std::printf("\n");
    if (!first.empty()) std::printf("    first: %s\n", first.c_str());
    std::fflush(stdout);
  }
};

// Keys from the area list: area 1 opened, the operator's pause, the
// command's keys, another pause, ESC and Y (saved).
std::function<void(HeadlessBackend&)> InArea1(std::function<void(HeadlessBackend&)> command) {
  return [command](HeadlessBackend& keys) {
    keys.AddChar(13);
    AddOperatorPause(keys);
    command(keys);
    AddOperatorPause(keys);
    keys.AddChar(27);
    keys.AddChar('y');
  };
}

void IntoArea2(HeadlessBackend& keys) {
  keys.AddExtended(scan::kDown);
  keys.AddChar(13);
}

std::vector<BoardCommand> EveryCommand() {
  std::vector<BoardCommand> commands;
  auto screens = [&](const std::string& name, std::function<void(HeadlessBackend&)> keys,
                     std::vector<int> raced = {1}, bool makes_files = true) {
    BoardCommand c;
    c.name = "screens: " + name;
    c.keys = InArea1(std::move(keys));
    c.raced = std::move(raced);
    c.writer_makes_files = makes_files;
    commands.push_back(c);
  };
  auto command_line = [&](std::vector<std::string> args, std::vector<int> raced = {1},
                          bool makes_files = true) {
    BoardCommand c;
    c.name = "orvanto";
    for (const std::string& a : args) c.name += " " + a;
    c.args = std::move(args);
    c.raced = std::move(raced);
    c.writer_makes_files = makes_files;
    commands.push_back(c);
  };
  screens("E, then saved", [](HeadlessBackend& k) {
    k.AddChar('e');
    k.AddText("Edited meanwhile\r\r\r\r\r\r");
  });
  screens("F2 sort, then saved", [](HeadlessBackend& k) { k.AddExtended(scan::kF2); });
  screens("F1 re-size, then saved", [](HeadlessBackend& k) { k.AddExtended(scan::kF1); });
  screens("D, then saved", [](HeadlessBackend& k) {
    k.AddChar('d');
    k.AddChar('y');
  });
  screens("ALT-D of 20, then saved", [](HeadlessBackend& k) {
    for (int i = 0; i < 20; ++i) k.AddChar(' ');
    k.AddExtended(scan::kAltD);
    k.AddChar('y');
  });
  screens("U, then saved", [](HeadlessBackend& k) { k.AddChar('u'); });
  screens("M to area 2, then saved", [](HeadlessBackend& k) {
    k.AddChar('m');
    IntoArea2(k);
  }, {1, 2});
  screens("ALT-M of 20 to area 2, then saved", [](HeadlessBackend& k) {
    for (int i = 0; i < 20; ++i) k.AddChar(' ');
    k.AddExtended(scan::kAltM);
    IntoArea2(k);
  }, {1, 2});
  // Files the writer placed would be offered too: it writes lines only.
  screens("F8 catalogue, then saved", [](HeadlessBackend& k) {
    k.AddExtended(scan::kF8);
    for (int i = 0; i < 3; ++i) {
      k.AddChar('y');
      k.AddChar(27);  // the description as found
    }
  }, {1}, false);
  command_line({"--sort", "1"});
  command_line({"--resize", "1"});
  command_line({"--purge-offline", "1"});
  command_line({"--catalog", "1"}, {1}, false);
  command_line({"/S"}, {1, 2, 3});
  return commands;
}

void Usage() {
  std::fprintf(stderr,
               "usage: append_race [--runs N] [--entries N] [--only TEXT] [--no-leases]\n"
               "  --runs N      runs of each (30)\n"
               "  --entries N   only the listings of N entries (3400, 30000)\n"
               "  --only TEXT   only the commands whose name holds TEXT (\"batch\", \"saves\" for the first two)\n");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 30, only_entries = 0;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--no-leases") UseWriterLeases(false);
    else if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--entries" && i + 1 < argc) only_entries = std::atoi(argv[++i]);
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (!a.empty() && a[0] != '-') runs = std::atoi(a.c_str());
    else {
      Usage();
      return 2;
    }
  }
  if (runs < 1) {
    Usage();
    return 2;
  }
  auto wanted = [&](const std::string& name) { return only.empty() || name.find(only) != std::string::npos; };
  bool clean = true;
  std::printf("%-42s %7s %5s %9s %7s %s\n", "command", "entries", "runs", "appended", "lost", "runs with a loss");

  Tally batch, saves;
  for (int run = 0; run < runs && (wanted("batch") || wanted("saves")); ++run) {
    if (wanted("batch")) {
      HostBuilder host;
      host.MapDrive('C');
      host.WriteNode("", "C:\\CDLISTS\\");
      host.Enter();
      ReadNodeRecord();
      batch.Add(BatchSortRace(host, 200));
    }
    if (wanted("saves")) {
      HostBuilder host;
      host.MapDrive('C');
      host.WriteNode("", "C:\\CDLISTS\\");
      host.Enter();
      ReadNodeRecord();
      saves.Add(SaveRace(host, 30));
    }
  }
  if (batch.runs > 0) batch.Print("batch sort of 200 areas", 20);
  if (saves.runs > 0) saves.Print("30 saves in turn over 3 areas", 20);
  clean = clean && batch.clean() && saves.clean();

  // --toss of 500 pairs into area 1, the host appending to its listing.
  if (wanted("--toss")) {
    Tally toss;
    for (int run = 0; run < runs; ++run) {
      HostBuilder host;
      TossBoard board(host);
      for (int i = 0; i < 500; ++i) {
        const std::string name = "T" + std::to_string(100000 + i);
        board.WritePair(name + ".TIC", name + ".ZIP", "file " + name, "FOO", "Tossed");
      }
      BinaryOutcome outcome;
      AppendRaceResult race = RaceAppends({host.HostPath("C:\\ONE\\SFFILES.BBS")}, [&] {
        outcome = RunBinary(ORVANTO_BINARY_PATH, host.root(), {"--toss", board.inbound()}, {});
      });
      const std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
      int tossed = 0;
      for (int i = 0; i < 500; ++i)
        tossed += listing.find("\r\nT" + std::to_string(100000 + i) + ".ZIP ") != std::string::npos;
      if (outcome.status != 0 || tossed != 500) {
        race.missing = -1;
        race.first_missing = "exit " + std::to_string(outcome.status) + ", " +
                             std::to_string(tossed) + " of 500 pairs listed";
      }
      toss.Add(race);
    }
    toss.Print("orvanto --toss of 500 pairs", 1);
    clean = clean && toss.clean();
  }

  const std::vector<BoardCommand> commands = EveryCommand();
  for (int entries : {3400, 30000}) {
    if (only_entries != 0 && entries != only_entries) continue;
    bool any = false;
    for (const BoardCommand& c : commands) any = any || wanted(c.name);
    if (!any) continue;
    HostBuilder host;
    RaceBoard board(host, entries);
    for (const BoardCommand& c : commands) {
      if (!wanted(c.name)) continue;
      Tally tally;
      for (int run = 0; run < runs; ++run) tally.Add(RaceBoardCommand(board, c, ORVANTO_BINARY_PATH));
      tally.Print(c.name, entries);
      clean = clean && tally.clean();
    }
  }
  return clean ? 0 : 1;
}
