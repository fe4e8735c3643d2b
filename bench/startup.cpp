// Start-up time: from exec to the area list on the terminal, beside a
// dynamically linked C program that writes one screen of text in one write;
// then the sizes of the two programs as make install leaves them, stripped.
// Each run gets a fresh pseudo-terminal; the clock starts right before the
// fork and stops when the bytes read from the terminal hold the last text
// of the screen, so the two programs pay the same small overhead. The two
// run in turn, and the ratio is taken run by run; its median past 1.3x is
// OVER.
//
//   build/bench/startup [runs] [orvanto binary]     (default 40 runs)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/host_builder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double ms = -1;  // negative: the text never came
};

// Runs program in directory on a new 80x25 pty and times it until the
// output holds `marker`; then sends `quit` and reaps it.
Run TimeToText(const std::string& program, const std::string& directory,
               const std::string& marker, const std::string& quit) {
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return {};
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    close(master);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, environ);
    _exit(127);
  }
  close(slave);
  Run run;
  std::string output;
  const Clock::time_point deadline = start + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[16384];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    output.append(buf, static_cast<size_t>(n));
    if (output.find(marker) != std::string::npos) {
      run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
  }
  if (!quit.empty()) (void)!write(master, quit.data(), quit.size());
  // Read what is left, so that nothing blocks on a full terminal.
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    char buf[16384];
    if (read(master, buf, sizeof buf) <= 0) break;
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Report(const char* what, const std::vector<double>& v) {
  std::printf("%-34s %8.3f %8.3f %8.3f\n", what, *std::min_element(v.begin(), v.end()), Median(v),
              *std::max_element(v.begin(), v.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const std::string program = argc > 2 ? argv[2] : ORVANTO_BINARY_PATH;
  HostBuilder host;
  const std::string drive = host.MapDrive('C');
  host.WriteNumberedBoard(20);
  setenv("ORVANTO_DRIVE_C", drive.c_str(), 1);
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);

  std::vector<double> orvanto, writer, ratios;
  for (int run = -1; run < runs; ++run) {  // run -1 warms the caches
    const Run w = TimeToText(ONE_SCREEN_WRITER_PATH, "", "END OF THE SCREEN", "");
    // The first frame holds the whole list; area 14 is the last row shown.
    const Run o = TimeToText(program, host.root(), "Area number 14", "\x1bx");
    if (w.ms < 0 || o.ms < 0) {
      std::fprintf(stderr, "startup: %s did not show its screen\n",
                   w.ms < 0 ? "the writer" : program.c_str());
      return 1;
    }
    if (run < 0) continue;
    writer.push_back(w.ms);
    orvanto.push_back(o.ms);
    ratios.push_back(o.ms / w.ms);
  }
  std::printf("%d runs each, in turn; milliseconds from exec to the screen on the terminal\n", runs);
  std::printf("%-34s %8s %8s %8s\n", "", "min", "median", "max");
  Report("C writer, one screen of text", writer);
  Report("ORVANTO, the area list", orvanto);
  Report("ratio, run by run", ratios);
  constexpr double kGoal = 1.3;
  const double ratio = Median(ratios);
  std::printf("median ratio %.2fx (goal at most %.2fx)%s\n", ratio, kGoal, ratio > kGoal ? "  OVER" : "");

  // Stripped copies, as make install writes them.
  std::printf("\nsizes as installed (stripped), bytes\n");
  for (const std::string& built : {program, std::string(ORVANTO_DESCRIBE_PATH)}) {
    const std::string copy = host.root() + "/stripped";
    const std::string command = "cp '" + built + "' '" + copy + "' && strip '" + copy + "'";
    struct stat st;
    if (std::system(command.c_str()) != 0 || stat(copy.c_str(), &st) != 0) {
      std::fprintf(stderr, "startup: cannot strip a copy of %s\n", built.c_str());
      return 1;
    }
    std::printf("%-34s %8lld\n", built.substr(built.rfind('/') + 1).c_str(),
                static_cast<long long>(st.st_size));
    unlink(copy.c_str());
  }
  return 0;
}
