#include "platform/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

long g_count = 0;
long g_fail_at = 0;
int g_fail_errno = 0;
void (*g_hook)() = nullptr;
FileOp g_last = FileOp::kOpen;
std::vector<FileOp>* g_trace = nullptr;

// True when this operation is the one a test asked to fail.
bool Faulted(FileOp op) {
  ++g_count;
  g_last = op;
  if (g_trace) g_trace->push_back(op);
  if (g_fail_at == 0 || g_count != g_fail_at) return false;
  if (g_hook) {
    g_hook();
    return false;
  }
  errno = g_fail_errno;
  return true;
}

// Writes all count bytes through write_some(pointer, length, done so far),
// going on after interruptions; a write that makes no progress is a full disk.
template <typename WriteSome>
ssize_t WriteWhole(const void* buffer, std::size_t count, WriteSome write_some) {
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = write_some(p + done, count - done, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) {
      errno = ENOSPC;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

namespace file_ops {

int Open(const char* path, int flags, mode_t mode) {
  if (Faulted(FileOp::kOpen)) return -1;
  // A file without any write permission is what DOS calls read-only: it is
  // not opened for writing (nor truncated), not even for root, who would
  // otherwise pass. Checked first, since O_TRUNC acts as the file opens.
  if ((flags & O_ACCMODE) != O_RDONLY && !(flags & O_EXCL)) {
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
      errno = EACCES;
      return -1;
    }
  }
  int fd;
  do fd = open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenRegular(const char* path, int flags, mode_t mode) {
  int fd = Open(path, flags | O_NONBLOCK, mode);
  if (fd < 0) {
    // A FIFO without a reader, a socket, a device without its driver: all
    // refused before they are opened.
    if (errno == ENXIO || errno == ENODEV || errno == EISDIR) errno = kNotRegularErrno;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = kNotRegularErrno;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) {
    int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
      int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
  }
  return fd;
}

ssize_t Read(int fd, void* buffer, std::size_t count) {
  if (Faulted(FileOp::kRead)) return -1;
  ssize_t n;
  do n = read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t PRead(int fd, void* buffer, std::size_t count, off_t offset) {
  if (Faulted(FileOp::kRead)) return -1;
  ssize_t n;
  do n = pread(fd, buffer, count, offset);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t Write(int fd, const void* buffer, std::size_t count) {
  if (Faulted(FileOp::kWrite)) return -1;
  return WriteWhole(buffer, count, [fd](const char* p, std::size_t n, std::size_t) {
    return write(fd, p, n);
  });
}

ssize_t PWrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  if (Faulted(FileOp::kWrite)) return -1;
  return WriteWhole(buffer, count, [fd, offset](const char* p, std::size_t n, std::size_t done) {
    return pwrite(fd, p, n, offset + static_cast<off_t>(done));
  });
}

int Fsync(int fd) {
  if (Faulted(FileOp::kFlush)) return -1;
  return fsync(fd);
}

int SyncFs(int fd) {
  if (Faulted(FileOp::kFlush)) return -1;
  return syncfs(fd);
}

int Close(int fd) {
  if (Faulted(FileOp::kClose)) {
    // The descriptor is gone either way, as after a real failed close.
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return close(fd);
}

int Ftruncate(int fd, off_t length) {
  if (Faulted(FileOp::kWrite)) return -1;
  return ftruncate(fd, length);
}

int Rename(const char* from, const char* to, bool replace) {
  if (Faulted(FileOp::kRename)) return -1;
  if (replace) return rename(from, to);
#ifdef SYS_renameat2
  long r = syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* RENAME_NOREPLACE */);
  if (r == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
#endif
  // The file system refuses the flag: a link cannot replace either, and the
  // old name goes only once the new one holds the file.
  if (link(from, to) != 0) return -1;
  if (unlink(from) != 0) {
    int saved = errno;
    unlink(to);
    errno = saved;
    return -1;
  }
  return 0;
}

int Link(const char* from, const char* to) {
  if (Faulted(FileOp::kLink)) return -1;
  return link(from, to);
}

int Unlink(const char* path) {
  if (Faulted(FileOp::kUnlink)) return -1;
  return unlink(path);
}

}  // namespace file_ops

namespace file_faults {

void FailNth(long n, int err) {
  g_count = 0;
  g_fail_at = n;
  g_fail_errno = err;
  g_hook = nullptr;
}

void HookNth(long n, void (*hook)()) {
  g_count = 0;
  g_fail_at = n;
  g_hook = hook;
}

void Trace(std::vector<FileOp>* trace) { g_trace = trace; }

long Count() { return g_count; }
FileOp LastOp() { return g_last; }

void Reset() {
  g_count = 0;
  g_fail_at = 0;
  g_fail_errno = 0;
  g_hook = nullptr;
  g_trace = nullptr;
}

}  // namespace file_faults
