#include "platform/process/pipe_reading.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// What is read of the pipe once the child has ended: what it wrote before
// (a pipe holds no more than this), not what a process it left behind
// keeps writing.
constexpr std::size_t kMostAfterExit = 1 << 20;
// How often the exit is looked for where the kernel gives no descriptor
// for it (before Linux 5.3).
constexpr int kExitLookMilliseconds = 20;

// Whether child has ended, without reaping it; a pid that is no child of
// this process has nothing to wait for.
bool HasEnded(pid_t child) {
  siginfo_t info = {};
  while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    if (errno != EINTR) return true;
  return info.si_pid == child;
}

// Appends one read's bytes as ReadPipeUntil keeps them; false once the
// limit stops the reading.
bool Keep(const char* block, std::size_t got, std::size_t limit, bool stop_at_limit, std::string& out) {
  if (stop_at_limit && out.size() + got > limit) return false;
  const std::size_t room = limit - std::min(limit, out.size());
  out.append(block, std::min(room, got));
  return true;
}

}  // namespace

PipeEnd ReadPipeUntil(int fd, std::chrono::steady_clock::time_point deadline, std::size_t limit,
                      bool stop_at_limit, std::string& out) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return PipeEnd::kTimedOut;
    struct pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
    if (ready < 0 && errno != EINTR) return PipeEnd::kFailed;
    if (ready <= 0) continue;
    char block[16384];
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return PipeEnd::kClosed;
    if (!Keep(block, static_cast<std::size_t>(n), limit, stop_at_limit, out)) return PipeEnd::kFull;
  }
}

PipeEnd ReadPipeUntilExit(int fd, pid_t child, std::chrono::steady_clock::time_point deadline,
                          std::size_t limit, bool stop_at_limit, std::string& out) {
#ifdef SYS_pidfd_open
  const int exit_fd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#else
  const int exit_fd = -1;
#endif
  bool pipe_open = true;
  char block[16384];
  PipeEnd end = PipeEnd::kFailed;
  for (;;) {
    if (HasEnded(child)) {
      // What it wrote is in the pipe by now; no wait for more.
      std::size_t drained = 0;
      end = PipeEnd::kExited;
      while (pipe_open && drained < kMostAfterExit) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        drained += static_cast<std::size_t>(n);
        if (!Keep(block, static_cast<std::size_t>(n), limit, stop_at_limit, out)) {
          end = PipeEnd::kFull;
          break;
        }
      }
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) {
      end = PipeEnd::kTimedOut;
      break;
    }
    int wait_ms = static_cast<int>(std::min<long long>(left.count() + 1, 60000));
    if (exit_fd < 0) wait_ms = std::min(wait_ms, kExitLookMilliseconds);
    struct pollfd p[2];
    nfds_t count = 0;
    if (pipe_open) p[count++] = {fd, POLLIN, 0};
    if (exit_fd >= 0) p[count++] = {exit_fd, POLLIN, 0};
    int ready = poll(p, count, wait_ms);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0 || !pipe_open || p[0].revents == 0) continue;
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      pipe_open = false;
      continue;
    }
    if (!Keep(block, static_cast<std::size_t>(n), limit, stop_at_limit, out)) {
      end = PipeEnd::kFull;
      break;
    }
  }
  if (exit_fd >= 0) close(exit_fd);
  return end;
}
