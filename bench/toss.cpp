// --toss of 1,000 pairs of 1 MB each into 10 areas (listings of 100
// entries), from an INBOUND on the same file system, beside `cksum` of the
// same files followed by `mv` of them into the area directories (one cksum
// process over all files, one mv process per area): the median of the
// rounds of each, taken in turn. `toss N` for N rounds, 5 by default.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/host_builder.h"
#include "support/toss_board.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAreas = 10;
constexpr int kPairs = 1000;
constexpr std::size_t kFileSize = 1 << 20;

double RunSeconds(const std::string& command) {
  Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string AreaDir(int area) {
  char dir[32];
  std::snprintf(dir, sizeof dir, "C:\\A%02d\\", area);
  return dir;
}

std::string FileName(int area, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "N%02d%04d", area, i);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  HostBuilder host;
  host.MapDrive('C');
  std::vector<HostArea> areas;
  std::string map;
  for (int a = 1; a <= kAreas; ++a) {
    host.MakeDir(AreaDir(a));
    areas.push_back({"Area " + std::to_string(a), AreaDir(a)});
    map += "ECHO" + std::to_string(a) + " " + std::to_string(a) + "\n";
  }
  host.WriteAreas(areas);
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  host.WriteFile("TICAREAS.CFG", map);
  std::vector<std::string> listings;
  for (int a = 1; a <= kAreas; ++a) {
    std::string listing = "Area " + std::to_string(a) + "\r\n";
    for (int e = 0; e < 100; ++e) {
      const std::string name = "OLD" + std::to_string(1000 + e) + ".ZIP";
      listing += EntryLine(name, 1000 + e, "01-01-96", "Listed before") + "\r\n";
      host.WriteFile(AreaDir(a) + name, "old");
    }
    listings.push_back(listing);
    host.WriteFile(AreaDir(a) + "SFFILES.BBS", listing);
  }
  // The pairs as the mailer leaves them, kept aside and linked into
  // INBOUND before each round.
  const std::string stock = host.root() + "/stock/";
  host.MakeDir(stock);
  std::string bytes(kFileSize, '\0');
  uint64_t seed = 88172645463325252ull;
  for (int i = 0; i < kPairs; ++i) {
    const int area = i % kAreas + 1;
    for (std::size_t k = 0; k < bytes.size(); k += 8) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      for (int b = 0; b < 8; ++b) bytes[k + b] = static_cast<char>(seed >> (8 * b));
    }
    const std::string name = FileName(area, i);
    host.WriteFile(stock + name + ".ZIP", bytes);
    const std::string tic = "Area ECHO" + std::to_string(area) + "\r\nFile " + name +
                            ".ZIP\r\nSize " + std::to_string(kFileSize) + "\r\nCrc " +
                            TicCrcText(bytes) + "\r\nDesc A file of the echo\r\n";
    host.WriteFile(stock + name + ".TIC", tic);
  }
  host.Enter();
  const std::string root = host.root();
  const std::string inbound = root + "/in";
  auto reset = [&] {
    std::string command = "rm -rf '" + inbound + "' && mkdir '" + inbound + "' && cp -al '" +
                          stock + ".' '" + inbound + "/'";
    for (int a = 1; a <= kAreas; ++a)
      command += " && rm -f '" + host.HostPath(AreaDir(a)) + "'N*.ZIP";
    RunSeconds(command);
    for (int a = 1; a <= kAreas; ++a) host.WriteFile(AreaDir(a) + "SFFILES.BBS", listings[a - 1]);
    RunSeconds("cat '" + stock + "'*.ZIP > /dev/null");  // in the page cache for both
    // The files are on disk, as the mailer's are minutes after they came:
    // the toss's forcing of names to disk does not wait for their data.
    RunSeconds("sync");
  };
  std::string theirs = "cd '" + inbound + "' && cksum *.ZIP > /dev/null";
  for (int a = 1; a <= kAreas; ++a) {
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "N%02d*.ZIP", a);
    theirs += std::string(" && mv ") + pattern + " '" + host.HostPath(AreaDir(a)) + "'";
  }
  const std::string ours = "cd '" + root + "' && '" + ORVANTO_BINARY_PATH + "' --toss '" +
                           inbound + "' > /dev/null";
  std::vector<double> a, b;
  for (int r = 0; r < rounds; ++r) {
    reset();
    a.push_back(RunSeconds(ours));
    reset();
    b.push_back(RunSeconds(theirs));
  }
  // With ORVANTO_BENCH_KEEP=DIR the board is left in DIR, ready for one
  // more toss, for strace and perf to run on.
  if (const char* keep = std::getenv("ORVANTO_BENCH_KEEP"); keep && *keep) {
    reset();
    RunSeconds("rm -rf '" + std::string(keep) + "' && cp -a '" + root + "' '" + keep + "'");
    std::printf("board kept in %s (ORVANTO_DRIVE_C=%s/drive_c)\n", keep, keep);
  }
  const double ratio = Median(a) / Median(b);
  std::printf("%-40s %8.1f ms   %-22s %8.1f ms   ratio %.2f (at most 1.5)%s\n",
              "--toss 1,000 pairs of 1 MB, 10 areas", Median(a) * 1000, "cksum + mv",
              Median(b) * 1000, ratio, ratio > 1.5 ? "  OVER" : "");
  return 0;
}
