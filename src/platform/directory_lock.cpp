#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_ops.h"

bool DirectoryLock::Acquire(const std::string& host_directory, int wait_ms) {
  Release();
  int fd = file_ops::Open(host_directory.empty() ? "." : host_directory.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  constexpr int kStepMs = 20;
  for (int waited = 0;; waited += kStepMs) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (waited >= wait_ms) {
      errno = EWOULDBLOCK;
      break;
    }
    struct timespec step = {0, kStepMs * 1000000L};
    nanosleep(&step, nullptr);
  }
  int err = errno;
  file_ops::Close(fd);
  errno = err;
  return false;
}

void DirectoryLock::Release() {
  if (fd_ < 0) return;
  file_ops::Close(fd_);  // closing lets go of the lock
  fd_ = -1;
}
