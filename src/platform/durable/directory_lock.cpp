#include "platform/durable/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/seam/file_ops.h"
#include "platform/work_progress.h"

namespace {

// The directories this process holds locked, with how many DirectoryLocks
// share each.
struct Held {
  int fd;
  int users;
};
std::map<std::pair<dev_t, ino_t>, Held>& HeldLocks() {
  static std::map<std::pair<dev_t, ino_t>, Held> held;
  return held;
}

}  // namespace

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : held_(std::exchange(other.held_, false)),
      fd_(other.fd_),
      device_(other.device_),
      inode_(other.inode_) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    Release();
    held_ = std::exchange(other.held_, false);
    fd_ = other.fd_;
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

bool DirectoryLock::Acquire(const std::string& host_directory, int wait_ms,
                            WorkProgress* progress) {
  Release();
  int fd = file_ops::Open(host_directory.empty() ? "." : host_directory.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) {
    int err = errno;
    file_ops::Close(fd);
    errno = err;
    return false;
  }
  auto key = std::make_pair(st.st_dev, st.st_ino);
  auto& held = HeldLocks();
  if (auto it = held.find(key); it != held.end()) {
    file_ops::Close(fd);
    ++it->second.users;
    fd = it->second.fd;
  } else {
    constexpr int kStepMs = 20;
    for (int waited = 0;; waited += kStepMs) {
      if (file_ops::Flock(fd, LOCK_EX | LOCK_NB) == 0) break;
      if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait_ms) {
        int err = errno == EINTR ? EWOULDBLOCK : errno;
        file_ops::Close(fd);
        errno = err;
        return false;
      }
      if (waited == 0) ReportWaiting(progress);
      struct timespec step = {0, kStepMs * 1000000L};
      nanosleep(&step, nullptr);
    }
    held.emplace(key, Held{fd, 1});
  }
  held_ = true;
  fd_ = fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return true;
}

void DirectoryLock::Release() {
  if (!held_) return;
  held_ = false;
  auto& held = HeldLocks();
  auto it = held.find(std::make_pair(device_, inode_));
  if (it == held.end() || --it->second.users > 0) return;
  // Closing lets go of the lock. A directory opened for reading has nothing
  // to lose on close, so this one close is not the fault seam's to count.
  ::close(it->second.fd);
  held.erase(it);
}

int LockWaitMs() {
  const char* value = std::getenv("ORVANTO_LOCK_WAIT_MS");
  if (value == nullptr || *value == '\0') return 5000;
  return std::atoi(value);
}
