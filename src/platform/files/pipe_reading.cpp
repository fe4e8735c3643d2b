#include "platform/files/pipe_reading.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
    const std::size_t got = static_cast<std::size_t>(n);
    if (stop_at_limit && out.size() + got > limit) return PipeEnd::kFull;
    const std::size_t room = limit - std::min(limit, out.size());
    out.append(block, std::min(room, got));
  }
}
