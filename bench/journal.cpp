// The journal's cost: the batch sort (/S) and --resize all over 1,000 areas
// of 100 entries each, with the journal and with it off (ORVANTO_JOURNAL=0),
// the median of seven runs of each taken in turn; what a sort of a 10,000
// entry listing adds to the journal beside the listing's size; and
// --history over a journal of 10,000 records.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "journal/journal_record.h"
#include "support/host_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

double RunSeconds(const std::string& command) {
  Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Name(int area, int file) {
  char name[16];
  std::snprintf(name, sizeof name, "F%04d%03d.ZIP", area, file);
  return name;
}

// The board's listings as a run finds them: in no order, and every
// `wrong`-th entry with a size its file does not have.
void WriteListings(HostBuilder& host, int areas, int files, int wrong, unsigned seed) {
  std::mt19937 shuffle(seed);
  for (int a = 1; a <= areas; ++a) {
    std::vector<std::string> entries;
    for (int f = 0; f < files; ++f)
      entries.push_back(EntryLine(Name(a, f), f % wrong == 0 ? 999 : 1 + f % 7, "01-01-96",
                                  "A file of the benchmark's board"));
    std::shuffle(entries.begin(), entries.end(), shuffle);
    host.WriteListing("C:\\A" + std::to_string(a) + "\\SFFILES.BBS", {"Banner"}, entries);
  }
}

long FileSize(HostBuilder& host, const std::string& path) {
  return host.Exists(path) ? static_cast<long>(host.ReadFile(path).size()) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  constexpr int kAreas = 1000, kFiles = 100;
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  std::vector<HostArea> areas;
  for (int a = 1; a <= kAreas; ++a) {
    const std::string dir = "C:\\A" + std::to_string(a) + "\\";
    host.MakeDir(dir);
    areas.push_back({"Area " + std::to_string(a), dir});
    for (int f = 0; f < kFiles; ++f) host.WriteFile(dir + Name(a, f), std::string(1 + f % 7, 'x'));
  }
  host.WriteAreas(areas);
  host.WriteConfs(std::vector<uint8_t>(kAreas, 0));
  const std::string in_root = "cd " + host.root() + " && ";
  const std::string program = std::string(" ") + ORVANTO_BINARY_PATH;

  struct Measured {
    const char* what;
    std::string args;
    int wrong;  // every how-manyth entry's size is wrong
  } const commands[] = {
      {"batch sort (/S)", "/S", kFiles + 1},
      {"--resize all, a tenth of the sizes wrong", "--resize all", 10},
      {"--resize all, every size wrong", "--resize all", 1},
  };
  for (const Measured& m : commands) {
    std::vector<double> on, off;
    for (int run = 0; run <= runs; ++run) {
      for (bool journal : {true, false}) {
        WriteListings(host, kAreas, kFiles, m.wrong, static_cast<unsigned>(run));
        const double s = RunSeconds(in_root + (journal ? "" : "ORVANTO_JOURNAL=0") + program +
                                    " " + m.args + " >/dev/null");
        if (run > 0) (journal ? on : off).push_back(s);  // the first warms the caches
      }
    }
    const double a = Median(on), b = Median(off);
    std::printf("%s over %d areas x %d entries: %.1f ms with the journal, %.1f ms without, "
                "ratio %.3f (median of %d)\n",
                m.what, kAreas, kFiles, a * 1000, b * 1000, a / b, runs);
  }
  std::printf("the journal after them: %ld bytes\n", FileSize(host, "ORVANTO.JNL"));

  // A sort of 10,000 entries: what it adds to the journal.
  {
    HostBuilder big;
    big.MapDrive('C');
    big.WriteNode("C:\\SF\\", "C:\\CD\\");
    big.MakeDir("C:\\BIG\\");
    big.WriteAreas({{"Big", "C:\\BIG\\"}});
    big.WriteConfs({0});
    std::vector<std::string> entries;
    for (int f = 0; f < 10000; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "B%07d.ZIP", f);
      entries.push_back(EntryLine(name, 1000 + f, "01-01-96", "One of ten thousand uploads"));
    }
    std::shuffle(entries.begin(), entries.end(), std::mt19937(7));
    big.WriteListing("C:\\BIG\\SFFILES.BBS", {"Banner"}, entries);
    const long listing = FileSize(big, "C:\\BIG\\SFFILES.BBS");
    const long before = FileSize(big, "ORVANTO.JNL");
    RunSeconds("cd " + big.root() + " &&" + program + " --sort 1 >/dev/null");
    const long grew = FileSize(big, "ORVANTO.JNL") - before;
    std::printf("--sort of a 10,000 entry listing of %ld bytes: the journal grew %ld bytes "
                "(%.3f of the listing)\n",
                listing, grew, static_cast<double>(grew) / static_cast<double>(listing));
  }

  // --history over 10,000 records, each a delete's with its file and entry.
  {
    HostBuilder board;
    board.MapDrive('C');
    board.WriteNode("C:\\SF\\", "C:\\CD\\");
    board.MakeDir("C:\\ONE\\");
    board.WriteAreas({{"One", "C:\\ONE\\"}});
    std::string text = "# ORVANTO journal\n";
    for (int id = 1; id <= 10000; ++id) {
      JournalRecord r;
      r.id = id;
      r.time = 1700000000 + id;
      r.what = "D";
      r.area = 1;
      r.summary = Name(1, id % 1000) + " deleted";
      FilePart& f = r.files.emplace_back();
      f.area = 1;
      f.name = "C:\\ONE\\" + Name(1, id % 1000);
      f.from = board.HostPath(f.name);
      f.to = board.root() + "/drive_c/ONE/.orvanto-kept/1700000000-1-" + std::to_string(id) + "." +
             Name(1, id % 1000);
      f.kept = true;
      EntryPart& e = r.entries.emplace_back();
      e.area = 1;
      e.listing = "C:\\ONE\\SFFILES.BBS";
      e.host = board.HostPath(e.listing);
      e.line = EntryLine(Name(1, id % 1000), 1, "01-01-96", "A file of the benchmark's board");
      e.after = EntryLine(Name(1, (id + 1) % 1000), 1, "01-01-96", "The one before");
      r.state = RecordState::kDone;
      text += EncodeRecord(r) + "\n" + EncodeOutcome(r) + "\n";
    }
    board.WriteFile("ORVANTO.JNL", text);
    const std::string history = "cd " + board.root() + " &&" + program + " --history >/dev/null";
    std::vector<double> times;
    RunSeconds(history);
    for (int run = 0; run < runs; ++run) times.push_back(RunSeconds(history));
    std::printf("--history over 10,000 records (%zu bytes): %.1f ms (median of %d)\n",
                text.size(), Median(times) * 1000, runs);
  }
  return 0;
}
