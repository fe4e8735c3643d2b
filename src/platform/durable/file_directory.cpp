#include "platform/durable/file_directory.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/seam/file_ops.h"

std::string DirectoryPartOf(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return host_path.substr(0, slash + 1);
}

Errno SyncDirectoryOf(const std::string& host_path, bool* opened) {
  std::string dir = DirectoryPartOf(host_path);
  int fd = file_ops::Open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (opened) *opened = fd >= 0;
  if (fd < 0) return LastErrno();
  int err = 0;
  // Some file systems cannot sync a directory and need not.
  if (file_ops::Fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  if (file_ops::Close(fd) != 0 && err == 0) err = errno;
  return Errno(err);
}

int RenameNoReplace(const char* from, const char* to) { return file_ops::Rename(from, to, false); }
