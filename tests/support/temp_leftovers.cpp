#include "support/temp_leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::string TempPath(const std::string& dir, const std::string& kind, int pid) {
  return dir + ".orvanto-" + kind + "-" + std::to_string(pid) + "-1";
}

// Creates path with a few bytes; the descriptor, or -1.
int Make(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0 && write(fd, "partial", 7) != 7) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string LeaveStaleTemp(const std::string& dir, const std::string& kind, int pid) {
  const std::string path = TempPath(dir, kind, pid);
  int fd = Make(path);
  if (fd >= 0) close(fd);
  return path;
}

LiveTemp::LiveTemp(const std::string& dir, const std::string& kind, int pid)
    : path_(TempPath(dir, kind, pid)) {
  fd_ = Make(path_);
  if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

LiveTemp::~LiveTemp() {
  if (fd_ >= 0) close(fd_);
}
