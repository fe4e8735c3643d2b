// Peak memory of the commands on listings of many lines that are no
// entries: one entry and then 100 MB of empty lines (refused whole as
// larger than a listing can be), the same just under the 64 MiB a listing
// may hold (read, its stray lines counted), those lines before the entry
// (header lines, which a save keeps), and a listing of 10,000 entries for
// scale. Each command runs as the real binary (or the one named by
// ORVANTO_BENCH_BINARY, to compare another build); its peak resident set
// comes from wait4.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "listing/read/listing_file.h"
#include "support/host_builder.h"

namespace {

// Runs the binary in the host directory with its output dropped: its exit
// status and peak resident set in MiB.
std::pair<int, double> PeakOf(const std::string& directory, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const char* other = std::getenv("ORVANTO_BENCH_BINARY");
    std::vector<char*> argv{const_cast<char*>(other ? other : ORVANTO_BINARY_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss / 1024.0};
}

std::string EmptyLines(std::size_t bytes) {
  std::string lines;
  lines.reserve(bytes);
  while (lines.size() + 2 <= bytes) lines += "\r\n";
  return lines;
}

std::string TenThousand() {
  std::string entries;
  for (int i = 0; i < 10000; ++i)
    entries += EntryLine("F" + std::to_string(100000 + i) + ".ZIP", 1000 + i, "01-01-96",
                         "A file uploaded by a caller, described") +
               "\r\n";
  return entries;
}

}  // namespace

int main() {
  HostBuilder host;
  host.MapDrive('C');
  host.WriteAreas({{"One", "C:\\ONE\\"}});
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  host.WriteFile("C:\\ONE\\ONE.ZIP", "one");
  const std::string entry = EntryLine("ONE.ZIP", 3, "01-01-96", "One") + "\r\n";
  const std::size_t under_cap = static_cast<std::size_t>(kMostListingBytes) - 4096;
  // Each listing is made just before it is written and let go after, so
  // that the forked child starts from a small process.
  struct Case {
    const char* what;
    std::function<std::string()> listing;
  } const cases[] = {
      {"10,000 entries", [&] { return "Banner\r\n" + TenThousand(); }},
      {"1 entry, 100 MB of empty lines after it", [&] { return entry + EmptyLines(100u << 20); }},
      {"1 entry, 64 MiB less 4 KiB of empty lines after it",
       [&] { return entry + EmptyLines(under_cap); }},
      {"64 MiB less 4 KiB of empty lines, then 1 entry",
       [&] { return EmptyLines(under_cap) + entry; }},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"--check"}, {"--resize"}, {"--sort"}, {"/S"}, {"--list"}};
  std::printf("%-52s %-10s %6s %12s\n", "listing", "command", "status", "peak RSS");
  for (const Case& c : cases) {
    for (const std::vector<std::string>& command : commands) {
      // Each command on the listing as it was made (a rewrite drops the
      // stray lines).
      host.WriteFile("C:\\ONE\\SFFILES.BBS", c.listing());
      host.Remove("C:\\ONE\\SFFILES.BAK");
      const auto [status, mib] = PeakOf(host.root(), command);
      std::printf("%-52s %-10s %6d %9.1f MiB\n", c.what, command[0].c_str(), status, mib);
    }
  }
  return 0;
}
