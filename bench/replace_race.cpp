// The host replacing a whole listing while the batch sorts run: the real
// binary's `--sort 1` and `/S` started, and 1 to 6 ms later the host puts
// its own version of area 1's listing in place, by a new file renamed over
// it or by a rewrite in place, turn about. Afterwards the host's version
// must be in the listing (sorted, or as the host left it with the area
// named on standard error); one found only in SFFILES.BAK was overwritten,
// one in neither was lost.
//
//   replace_race [runs per command] [entries per listing]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/append_race.h"
#include "support/host_builder.h"

namespace {

struct Tally {
  int runs = 0, sorted_in = 0, left_as_host_left_it = 0, overwritten = 0, lost = 0;
  int exit_0 = 0, exit_1 = 0, exit_other = 0;
};

void SleepUs(long us) {
  timespec t{us / 1000000, (us % 1000000) * 1000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

bool WriteWhole(const std::string& path, const std::string& bytes, int flags) {
  int fd = open(path.c_str(), O_WRONLY | flags, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

// The host's version of the listing: another banner and one more entry.
std::string HostVersion(const std::string& listing, const std::string& mark) {
  std::string version = "The host's own banner\r\n" + mark + "\r\n";
  version += listing.substr(listing.find("\r\n") + 2);
  return version;
}

int RunOnce(const std::string& binary, const std::vector<std::string>& args, long delay_us,
            bool by_rename, const std::string& listing, const std::string& host_version) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (delay_us < 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  SleepUs(delay_us);
  if (by_rename) {
    const std::string fresh = listing + ".host";
    WriteWhole(fresh, host_version, O_CREAT | O_TRUNC);
    rename(fresh.c_str(), listing.c_str());
  } else {
    WriteWhole(listing, host_version, O_TRUNC);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 150;
  const int entries = argc > 2 ? std::atoi(argv[2]) : 3400;
  HostBuilder host;
  RaceBoard board(host, entries);
  std::printf("%-10s %5s %9s %13s %11s %5s %6s %6s %6s\n", "command", "runs", "sorted in",
              "as host left", "overwritten", "lost", "exit 0", "exit 1", "other");
  const struct {
    const char* name;
    std::vector<std::string> args;
  } commands[] = {{"--sort 1", {"--sort", "1"}}, {"/S", {"/S"}}};
  bool clean = true;
  for (const auto& command : commands) {
    // How long an undisturbed run takes here, to read the spread by.
    {
      timespec a{}, b{};
      board.Restore();
      clock_gettime(CLOCK_MONOTONIC, &a);
      RunOnce(ORVANTO_BINARY_PATH, command.args, -1, false, "", "");
      clock_gettime(CLOCK_MONOTONIC, &b);
      std::printf("# %s alone: %.1f ms\n", command.name,
                  (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6);
    }
    Tally tally;
    for (int run = 0; run < runs; ++run) {
      board.Restore();
      host.Remove("C:\\A1\\SFFILES.BAK");
      const std::string listing = board.ListingPath(1);
      const std::string mark =
          EntryLine("HOST" + std::to_string(run) + ".ZIP", 77, "01-01-05", "The host's upload");
      const std::string version = HostVersion(host.ReadFile(listing), mark);
      // From 1 to 6 ms after the start, evenly spread over the runs.
      const long delay_us = 1000 + 5000L * run / (runs > 1 ? runs - 1 : 1);
      const int status =
          RunOnce(ORVANTO_BINARY_PATH, command.args, delay_us, run % 2 == 0, listing, version);
      ++tally.runs;
      (status == 0 ? tally.exit_0 : status == 1 ? tally.exit_1 : tally.exit_other)++;
      const std::string now = host.ReadFile(listing);
      const std::string backup =
          host.Exists("C:\\A1\\SFFILES.BAK") ? host.ReadFile("C:\\A1\\SFFILES.BAK") : "";
      if (now == version) {
        ++tally.left_as_host_left_it;
      } else if (now.find(mark) != std::string::npos &&
                 now.find("The host's own banner") != std::string::npos) {
        ++tally.sorted_in;
      } else if (backup.find(mark) != std::string::npos) {
        ++tally.overwritten;
      } else {
        ++tally.lost;
      }
    }
    std::printf("%-10s %5d %9d %13d %11d %5d %6d %6d %6d\n", command.name, tally.runs,
                tally.sorted_in, tally.left_as_host_left_it, tally.overwritten, tally.lost,
                tally.exit_0, tally.exit_1, tally.exit_other);
    std::fflush(stdout);
    if (tally.overwritten || tally.lost || tally.exit_other) clean = false;
  }
  return clean ? 0 : 1;
}
