#include "intake/small_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "platform/seam/file_ops.h"

Errno ReadSmallFile(const std::string& host_path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  int fd = file_ops::OpenAreaFile(host_path.c_str(), O_RDONLY);
  if (fd < 0) return LastErrno();
  char block[16384];
  int err = 0;
  while (bytes.size() <= limit) {
    const std::size_t want = std::min(sizeof block, limit + 1 - bytes.size());
    ssize_t n = file_ops::Read(fd, block, want);
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  file_ops::Close(fd);
  if (err != 0) bytes.clear();
  return Errno(err);
}
