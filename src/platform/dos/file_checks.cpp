#include "platform/dos/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos_path.h"
#include "platform/seam/file_ops.h"
#include "platform/runtime_stop.h"

namespace {

bool CanOpen(const Text& path, const MappedPath& mapped, int flags) {
  if (mapped.error) return false;
  int fd = file_ops::OpenRegular(mapped.host.c_str(), flags);
  if (fd < 0) return false;
  if (file_ops::Close(fd) != 0)
    RunTimeStop(dos_error::kWriteFailure, "cannot close", path.view(), AbsoluteHostPath(mapped.host));
  return true;
}

}  // namespace

bool FileExists(const Text& path) { return CanOpen(path, MapDosPath(path.view()), O_RDWR); }

bool FileExists(const Text& path, const MappedPath& mapped) {
  return CanOpen(path, mapped, O_RDWR);
}

bool FileReadable(const Text& path) { return CanOpen(path, MapDosPath(path.view()), O_RDONLY); }

bool DirExists(const Text& path) { return DirExists(path, MapDosPath(path.view())); }

bool DirExists(const Text& path, const MappedPath& mapped) {
  // Answered without changing the current directory: a directory DOS could
  // make current is one that exists and may be searched.
  Text dir = path;
  if (!dir.empty() && dir[dir.size() - 1] == '\\') dir.Truncate(dir.size() - 1);
  if (dir.empty()) return true;
  // DOS refuses a directory named with a trailing backslash, except a root.
  bool root = dir.size() == 1 || (dir.size() == 3 && dir[1] == ':');
  if (dir[dir.size() - 1] == '\\' && !root) return false;
  if (mapped.error) return false;
  struct stat st;
  if (file_ops::Stat(mapped.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return file_ops::Access(mapped.host.c_str(), X_OK) == 0;
}
