#include "platform/durable/file_copies.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/file_ownership.h"
#include "platform/work_progress.h"

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;
// copy_file_range is asked for this much at a time (it may do less).
constexpr std::size_t kCopyRangeBlock = 1 << 30;
// ... or this much when someone watches the copy's progress.
constexpr std::size_t kWatchedRangeBlock = 4 << 20;

// The file system cannot copy between these two descriptors in the kernel.
bool NoRangeCopy(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF ||
         err == ETXTBSY;
}

}  // namespace

CopyFailure CopyWriteFailure(Errno err) {
  return IsNoSpace(err) ? CopyFailure::kNoSpace : CopyFailure::kWrite;
}

CopyFailure CopyDescriptor(int in, int out, Errno& errno_out, WorkProgress* progress,
                           uint64_t total) {
  bool ranges = true;
  std::string buffer;
  uint64_t done = 0;
  const std::size_t range = progress ? kWatchedRangeBlock : kCopyRangeBlock;
  for (;;) {
    if (ranges) {
      ssize_t n = file_ops::CopyFileRange(in, out, range);
      if (n > 0) {
        done += static_cast<uint64_t>(n);
        ReportProgress(progress, done, total);
        continue;
      }
      if (n == 0) return CopyFailure::kNone;
      if (!NoRangeCopy(errno)) {
        errno_out = Errno(errno);
        return CopyWriteFailure(errno_out);
      }
      ranges = false;
    }
    if (buffer.empty()) buffer.resize(kCopyBlock);
    ssize_t n = file_ops::Read(in, buffer.data(), buffer.size());
    if (n < 0) {
      errno_out = Errno(errno);
      return CopyFailure::kRead;
    }
    if (n == 0) return CopyFailure::kNone;
    if (file_ops::Write(out, buffer.data(), static_cast<std::size_t>(n)) < 0) {
      errno_out = Errno(errno);
      return CopyWriteFailure(errno_out);
    }
    done += static_cast<uint64_t>(n);
    ReportProgress(progress, done, total);
  }
}

int OpenRegularForReading(const std::string& host_path) {
  int fd = file_ops::Open(host_path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  int err = file_ops::Fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EACCES;
  if (err) {
    file_ops::Close(fd);
    errno = err;
    return -1;
  }
  // O_NONBLOCK means nothing to a regular file: it stays set.
  return fd;
}

CopyFailure CopyIntoNewFile(const std::string& from_host, const std::string& to_host,
                            Errno& errno_out, WorkProgress* progress) {
  errno_out = Errno();
  int in = file_ops::OpenAreaFile(from_host.c_str(), O_RDONLY);
  if (in < 0) {
    errno_out = Errno(errno == file_ops::kNotRegularErrno ? EACCES : errno);
    return CopyFailure::kSourceOpen;
  }
  // The copy is open to nobody the source is closed to. Its owner becomes
  // the directory's, so the set-id bits are not carried over to it.
  struct stat source;
  if (file_ops::Fstat(in, &source) != 0) {
    errno_out = Errno(errno);
    file_ops::Close(in);
    return CopyFailure::kSourceOpen;
  }
  int out = CreateNewFile(to_host, source.st_mode & 0777);
  if (out < 0) {
    errno_out = Errno(errno);
    file_ops::Close(in);
    return CopyFailure::kDestinationCreate;
  }
  CopyFailure failure =
      CopyDescriptor(in, out, errno_out, progress, static_cast<uint64_t>(source.st_size));
  if (failure == CopyFailure::kNone && file_ops::Fsync(out) != 0) {
    errno_out = Errno(errno);
    failure = CopyWriteFailure(errno_out);
  }
  if (file_ops::Close(out) != 0 && failure == CopyFailure::kNone) {
    errno_out = Errno(errno);
    failure = CopyWriteFailure(errno_out);
  }
  file_ops::Close(in);
  if (failure == CopyFailure::kNone) {
    if (Errno err = SyncDirectoryOf(to_host)) {
      errno_out = err;
      failure = CopyWriteFailure(errno_out);
    }
  }
  if (failure != CopyFailure::kNone) {
    Errno saved = errno_out;
    file_ops::Unlink(to_host.c_str());
    errno_out = saved;
  }
  return failure;
}
