#include "support/left_behind.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

LeftBehind::LeftBehind(std::string dir) : dir_(std::move(dir)) {
  for (const char* name : {"/fifo", "/ready", "/marker", "/pid"}) unlink((dir_ + name).c_str());
  mkfifo((dir_ + "/fifo").c_str(), 0600);
  mkfifo((dir_ + "/ready").c_str(), 0600);
}

std::string LeftBehind::Start(const std::string& redirect, bool own_session) const {
  const std::string wait = "read line < '" + dir_ + "/fifo'; echo ran > '" + dir_ + "/marker'";
  const std::string noted = " & echo $! > '" + dir_ + "/pid'";
  if (!own_session) return "(" + wait + ") " + redirect + noted;
  // setsid forks only for a group's leader, which the subshell is not: the
  // pid stays the one noted. The starter goes on once it has left.
  const std::string ready = "'" + dir_ + "/ready'";
  return "(exec setsid /bin/sh -c \"echo > " + ready + "; " + wait + "\") " + redirect + noted +
         "; read left < " + ready;
}

bool LeftBehind::RanOn() const {
  std::ifstream in(dir_ + "/pid");
  pid_t pid = 0;
  if (!(in >> pid) || pid <= 0) return true;
  // Read and write: the open does not wait, and the line waits in the FIFO
  // for a reader that is still there.
  int fifo = open((dir_ + "/fifo").c_str(), O_RDWR);
  if (fifo < 0 || write(fifo, "go\n", 3) != 3) return true;
  int exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (exit_fd >= 0) {
    struct pollfd p = {exit_fd, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    close(exit_fd);
  }
  close(fifo);
  return access((dir_ + "/marker").c_str(), F_OK) == 0;
}
