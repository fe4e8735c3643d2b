// The archive reader's speed: --test over 1,000 zips of 100 KB against
// `unzip -tqq` run on the same files one after another; --catalog of 1,000
// new zips against `unzip -p ZIP FILE_ID.DIZ` on each, one after another;
// and F8 over an area of 100 unlisted zips, each described through the
// reader, every file catalogued and its description kept.
//
//   build/bench/archive_reader [test] [catalog] [f8] [rounds] [orvanto binary]
//   (default all, 5 rounds, the build's binary)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "files/catalog_files.h"
#include "files/listing_load.h"
#include "listing/listing.h"
#include "services/archive_description.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_backend.h"
#include "records/area_table.h"
#include "records/current_area.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The orvanto binary the commands run (its reader beside it).
std::string& Binary() {
  static std::string binary = ORVANTO_BINARY_PATH;
  return binary;
}

// The processor time of every child reaped so far, theirs included.
double ChildrenCpuMs() {
  struct rusage used;
  getrusage(RUSAGE_CHILDREN, &used);
  return (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
         (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
}

// Runs the program with its arguments, no shell, output to /dev/null; its
// exit status.
int RunQuiet(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addchdir_np(&files, dir.c_str());
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int err = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (err != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A zip of about 100 KB: a description, text, and bytes that do not deflate.
std::vector<ArchiveMember> Members(std::mt19937& random) {
  std::string text;
  static const char* words[] = {"board ", "file ", "upload ", "caller ", "door ", "echo ", "net "};
  while (text.size() < 60000) text += words[random() % 7];
  std::string noise(88000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  return {{"FILE_ID.DIZ", "A file for the bench\r\n"}, {"TEXT.DOC", text}, {"DATA.BIN", noise}};
}

void TestAgainstUnzip(HostBuilder& host) {
  constexpr int kZips = 1000, kRounds = 3;
  host.MakeDir("C:\\TEST\\");
  host.WriteAreas({{"Test", "C:\\TEST\\"}, {"Catalogue", "C:\\CAT\\"}});
  host.WriteListing("C:\\TEST\\SFFILES.BBS", {}, {});
  std::mt19937 random(3);
  std::vector<std::string> paths;
  uint64_t bytes = 0;
  for (int i = 0; i < kZips; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Z%07d.ZIP", i);
    paths.push_back(host.HostPath(std::string("C:\\TEST\\") + name));
    WriteArchive(paths.back(), "zip", Members(random));
    bytes += host.ReadFile(paths.back()).size();
  }
  std::printf("%d zips, %.0f KB each on average; median of %d rounds\n", kZips,
              static_cast<double>(bytes) / kZips / 1024, kRounds);
  std::vector<double> ours, theirs;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    int status = RunQuiet({Binary(), "--test", "--no-cache", "1"}, host.root());
    ours.push_back(Ms(start, Clock::now()));
    if (status != 0) std::printf("  (--test ended with %d)\n", status);
    start = Clock::now();
    for (const std::string& path : paths) RunQuiet({"/usr/bin/unzip", "-tqq", path}, host.root());
    theirs.push_back(Ms(start, Clock::now()));
  }
  const double a = Median(ours), b = Median(theirs);
  std::printf("--test --no-cache over the zips    %9.1f ms  (%.2f ms a zip)\n", a, a / kZips);
  std::printf("unzip -tqq on each, one by one     %9.1f ms  (%.2f ms a zip)\n", b, b / kZips);
  std::printf("ratio                              %9.2fx     (goal at most 1.3x)\n", a / b);
  RunQuiet({Binary(), "--test", "1"}, host.root());  // fills the kept results
  Clock::time_point start = Clock::now();
  RunQuiet({Binary(), "--test", "1"}, host.root());
  std::printf("--test again, from the kept results %8.1f ms\n", Ms(start, Clock::now()));
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// --catalog of an area of 1,000 zips none of which is listed, the listing
// put back before each round, against unzip taking the description out of
// each zip in turn (the least a shell loop over the uploads does). The two
// run in turn, and the ratio is taken round by round.
bool CatalogueAgainstUnzip(HostBuilder& host, int rounds) {
  constexpr int kZips = 1000;
  constexpr double kGoal = 0.5;
  host.MakeDir("C:\\NEW\\");
  host.WriteAreas({{"Test", "C:\\TEST\\"}, {"Catalogue", "C:\\CAT\\"}, {"New", "C:\\NEW\\"}});
  std::mt19937 random(5);
  std::vector<std::string> paths;
  for (int i = 0; i < kZips; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%07d.ZIP", i);
    paths.push_back(host.HostPath(std::string("C:\\NEW\\") + name));
    WriteArchive(paths.back(), "zip", Members(random));
  }
  const std::string listing = host.HostPath("C:\\NEW\\SFFILES.BBS");
  std::vector<double> ours, theirs, ratios, cpu_ratios;
  for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
    host.WriteListing("C:\\NEW\\SFFILES.BBS", {"Banner"}, {});
    double cpu = ChildrenCpuMs();
    Clock::time_point start = Clock::now();
    const int status = RunQuiet({Binary(), "--catalog", "3"}, host.root());
    const double a = Ms(start, Clock::now());
    const double a_cpu = ChildrenCpuMs() - cpu;
    if (status != 0) std::printf("  (--catalog ended with %d)\n", status);
    const std::string written = host.ReadFile(listing);
    std::size_t described = 0;
    for (std::size_t at = 0; (at = written.find("A file for the bench", at)) != std::string::npos; ++at)
      ++described;
    if (described != kZips) std::printf("  (--catalog described %zu of %d)\n", described, kZips);
    cpu = ChildrenCpuMs();
    start = Clock::now();
    for (const std::string& path : paths) RunQuiet({"/usr/bin/unzip", "-p", path, "FILE_ID.DIZ"}, host.root());
    const double b = Ms(start, Clock::now());
    const double b_cpu = ChildrenCpuMs() - cpu;
    if (round < 0) continue;
    ours.push_back(a);
    theirs.push_back(b);
    ratios.push_back(a / b);
    cpu_ratios.push_back(a_cpu / b_cpu);
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(cpu_ratios.begin(), cpu_ratios.end());
  const double ratio = MedianOf(ratios);
  std::printf("--catalog of %d new zips           %9.1f ms  (%.3f ms a zip; median of %d rounds)\n", kZips,
              MedianOf(ours), MedianOf(ours) / kZips, rounds);
  std::printf("unzip -p ZIP FILE_ID.DIZ on each    %9.1f ms  (%.3f ms a zip)\n", MedianOf(theirs),
              MedianOf(theirs) / kZips);
  std::printf("processor time, ratio              %9.2fx     (%.2f to %.2f)\n", MedianOf(cpu_ratios),
              cpu_ratios.front(), cpu_ratios.back());
  std::printf("ratio, round by round              %9.2fx     (%.2f to %.2f; goal at most %.1fx)%s\n", ratio,
              ratios.front(), ratios.back(), kGoal, ratio > kGoal ? "  OVER" : "");
  return ratio <= kGoal;
}

void CatalogueUnlisted(HostBuilder& host) {
  constexpr int kZips = 100;
  host.MakeDir("C:\\CAT\\");
  host.WriteListing("C:\\CAT\\SFFILES.BBS", {"Banner"}, {});
  std::mt19937 random(4);
  std::vector<std::string> paths;
  for (int i = 0; i < kZips; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "U%07d.ZIP", i);
    paths.push_back(host.HostPath(std::string("C:\\CAT\\") + name));
    WriteArchive(paths.back(), "zip", Members(random));
  }
  host.Enter();
  UseDescribeProgram(ORVANTO_DESCRIBE_PATH);
  HeadlessBackend keys;
  SetBackend(&keys);
  ResetConsole();
  LoadAreaTable();
  MakeAreaCurrent(1);
  if (LoadListing(1) != LoadResult::kLoaded) {
    std::fprintf(stderr, "the listing did not load\n");
    return;
  }
  // Y to each, then ESC in the editor: the archive's description is kept.
  for (int i = 0; i < kZips; ++i) {
    keys.AddChar('y');
    keys.AddChar(27);
  }
  Clock::time_point start = Clock::now();
  CatalogNewFiles(1);
  const double f8 = Ms(start, Clock::now());
  SetBackend(nullptr);
  int described = 0;
  for (int i = 1; i <= Listing.count(); ++i)
    described += Listing[i].text.view().find("A file for the bench") != std::string_view::npos;
  std::vector<std::string> lines;
  start = Clock::now();
  for (const std::string& path : paths) ReadArchiveDescription(path, lines);
  const double search = Ms(start, Clock::now());
  std::printf("F8 over %d unlisted zips, each described   %7.1f ms  (%.2f ms a zip, goal 5 ms; %d described)\n",
              kZips, f8, f8 / kZips, described);
  std::printf("the description search alone, spawn included %5.1f ms  (%.2f ms a zip)\n", search,
              search / kZips);
}

}  // namespace

int main(int argc, char** argv) {
  bool test = false, catalog = false, f8 = false;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "test") test = true;
    else if (arg == "catalog") catalog = true;
    else if (arg == "f8") f8 = true;
    else if (arg[0] == '/') Binary() = arg;
    else rounds = std::max(1, std::atoi(argv[i]));
  }
  if (!test && !catalog && !f8) test = catalog = f8 = true;
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("", "");
  setenv("XDG_CACHE_HOME", (host.root() + "/cache").c_str(), 1);
  // The areas every part below works on, whichever of them run.
  host.MakeDir("C:\\TEST\\");
  host.MakeDir("C:\\CAT\\");
  host.WriteAreas({{"Test", "C:\\TEST\\"}, {"Catalogue", "C:\\CAT\\"}});
  bool within = true;
  if (test) TestAgainstUnzip(host);
  if (catalog) within = CatalogueAgainstUnzip(host, rounds) && within;
  if (f8) CatalogueUnlisted(host);
  return within ? 0 : 1;
}
