// What the command benchmarks share: a command timed from outside (through
// the shell, as an operator runs it), two commands timed in turn so that the
// machine's drift reaches both, the peak resident set of a finished child,
// the report line with its ratio and OVER past the goal, and the boards of
// listings they run on. ORVANTO_BENCH_BINARY names another build of
// orvanto to measure in place of this one (to set two builds side by side).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/host_builder.h"

namespace bench {

// The orvanto measured.
inline std::string Binary() {
  const char* other = std::getenv("ORVANTO_BENCH_BINARY");
  return other && *other ? other : ORVANTO_BINARY_PATH;
}

inline double RunSeconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) == -1) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs of two commands taken in turn: each one's median, and the median
// and range of the ratios pair by pair.
struct Pairs {
  double ours = 0, theirs = 0;
  double ratio = 0, lowest = 0, highest = 0;
};

inline Pairs FromRuns(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
  Pairs p;
  p.ours = Median(a);
  p.theirs = Median(b);
  p.ratio = Median(ratios);
  p.lowest = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
  p.highest = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
  return p;
}

// before_each runs (untimed) ahead of each run of ours.
inline Pairs Paired(const std::string& ours, const std::string& theirs, int runs,
                    const std::string& before_each = "") {
  RunSeconds(ours);  // both warm
  RunSeconds(theirs);
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    if (!before_each.empty()) RunSeconds(before_each);
    a.push_back(RunSeconds(ours));
    b.push_back(RunSeconds(theirs));
  }
  return FromRuns(a, b);
}

// "what  12.3 ms  anchor  10.1 ms  ratio 1.22 (1.10-1.31, at most 1.5)  OVER"
inline void Report(const std::string& what, const Pairs& p, const std::string& anchor,
                   double most, const char* unit = "ms", double scale = 1000) {
  std::printf("%-40s %9.1f %s  %-24s %9.1f %s  ratio %.2f (%.2f-%.2f, at most %.2f)%s\n",
              what.c_str(), p.ours * scale, unit, anchor.c_str(), p.theirs * scale, unit, p.ratio,
              p.lowest, p.highest, most, p.ratio > most ? "  OVER" : "");
  std::fflush(stdout);
}

// Runs argv in directory through peak_of (PEAK_OF_PATH, a small program:
// a child's peak counts the process it was forked from until its exec),
// with nothing on standard input and its output dropped: the peak resident
// set in MiB, -1 when it did not end with 0 or 1.
inline double PeakMiB(const std::string& directory, const std::vector<std::string>& argv) {
#ifdef PEAK_OF_PATH
  const std::string result = directory + "/.peak_of";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> args{const_cast<char*>(PEAK_OF_PATH), const_cast<char*>(result.c_str())};
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  int code = -1;
  long kib = 0;
  FILE* in = std::fopen(result.c_str(), "r");
  if (!in) return -1;
  const bool read = std::fscanf(in, "%d %ld", &code, &kib) == 2;
  std::fclose(in);
  unlink(result.c_str());
  return read && code >= 0 && code <= 1 ? static_cast<double>(kib) / 1024.0 : -1;
#else
  (void)directory;
  (void)argv;
  return -1;
#endif
}

// With ORVANTO_BENCH_KEEP=DIR the boards are copied to DIR/<name> as they
// are built, for strace and perf to run on afterwards.
inline void KeepBoard(const std::string& root, const char* name) {
  const char* keep = std::getenv("ORVANTO_BENCH_KEEP");
  if (!keep || !*keep) return;
  const std::string to = std::string(keep) + "/" + name;
  RunSeconds("rm -rf '" + to + "' && mkdir -p '" + keep + "' && cp -a '" + root + "' '" + to + "'");
  std::printf("board kept in %s\n", to.c_str());
}

// The words --find-text looks for: in one entry of a hundred.
inline constexpr const char kRareWord[] = "chess";

// One entry of a board: most of one line, some of three, some with the
// accents and box lines of code page 437, one in a hundred about chess.
inline std::string BoardEntry(const char* name, int f, uint64_t size) {
  const std::string date = "0" + std::to_string(1 + f % 9) + "-15-96";
  std::string description;
  if (f % 100 == 7)
    description = "A game of chess for two players, with openings";
  else if (f % 4 == 0)
    description = "A program\2with a second line\2Uploaded By: Sysop";
  else if (f % 8 == 1)
    description = "Spiele f\x81r Kinder \xC4\xC4 mit Grafik und Ton, \x9B 5";
  else
    description = "A program of the month, with its documents and examples";
  return EntryLine(name, size, date, description);
}

// A board of areas x entries in host: each area C:\A<n>\ with its listing
// (two header lines, then the entries), and with files each listed file
// on disk too (one byte, as listed). The host paths of the listings.
inline std::vector<std::string> BuildBoard(HostBuilder& host, int areas, int entries,
                                           bool files) {
  host.MapDrive('C');
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  std::vector<HostArea> records;
  std::vector<std::string> listings;
  for (int a = 1; a <= areas; ++a) {
    const std::string dir = "C:\\A" + std::to_string(a) + "\\";
    host.MakeDir(dir);
    records.push_back({"Area " + std::to_string(a), dir});
    const std::string host_dir = host.HostPath(dir);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(entries));
    for (int f = 0; f < entries; ++f) {
      char name[24];
      // Eight characters before the dot on every board up to 9,999 areas of
      // 9,999 entries, or 99 of 999,999.
      if (entries <= 1000)
        std::snprintf(name, sizeof name, "F%04d%03d.%s", a % 10000, f, f % 3 ? "ZIP" : "ARJ");
      else
        std::snprintf(name, sizeof name, "F%02d%05d.%s", a % 100, f % 100000, f % 3 ? "ZIP" : "ARJ");
      const uint64_t size = files ? 1 : 1000 + 37 * static_cast<uint64_t>(f);
      lines.push_back(BoardEntry(name, f, size));
      if (files) {
        const std::string path = host_dir + "/" + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, "x", 1) != 1) std::fprintf(stderr, "cannot write %s\n", path.c_str());
        if (fd >= 0) close(fd);
      }
    }
    host.WriteListing(dir + "SFFILES.BBS", {"Area " + std::to_string(a), "----"}, lines);
    listings.push_back(host.HostPath(dir + "SFFILES.BBS"));
  }
  host.WriteAreas(records);
  return listings;
}

inline std::string Joined(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += " '" + p + "'";
  return out;
}

}  // namespace bench
