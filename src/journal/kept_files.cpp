/*
 * Makes, names, measures and clears away the folder beside a host file that takes in files instead
 * of erasing them. Making one ends in MakeKeptFolderFor, which derives the folder from the path of
 * a file in it. Nothing is held between calls but the serial in FreeKeptName; the folder's state
 * is read from the file system each time.
 */
#include "journal/kept_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/durable/file_directory.h"
#include "platform/durable/file_ownership.h"
#include "platform/seam/file_ops.h"

namespace {

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

Errno KeptFolderBeside(const std::string& host_file, std::string& folder) {
  const std::string dir = DirectoryPartOf(host_file);
  folder = dir + kKeptFolderName + "/";
  // Only the directory part counts, so any file name will do after the slash.
  return MakeKeptFolderFor(folder + "x");
}

Errno MakeKeptFolderFor(const std::string& kept_file) {
  std::string path = DirectoryPartOf(kept_file);
  if (!path.empty()) path.pop_back();
  struct stat st;
  // Lstat does not follow links: a symbolic link of this name gives ENOTDIR, even one to a
  // directory.
  if (file_ops::Lstat(path.c_str(), &st) == 0) return Errno(S_ISDIR(st.st_mode) ? 0 : ENOTDIR);
  if (errno != ENOENT) return LastErrno();
  // EEXIST means another process made it since the Lstat; the open below still insists on a real
  // directory.
  if (file_ops::MakeDir(path.c_str(), 0777) != 0 && errno != EEXIST) return LastErrno();
  const int fd = file_ops::Open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return LastErrno();
  Errno e = GiveNewFileOwnership(fd, path);
  if (file_ops::Close(fd) != 0 && !e) e = LastErrno();
  if (e) return e;
  // The folder's name stays with its directory through a crash.
  return SyncDirectoryOf(path);
}

std::string FreeKeptName(const std::string& folder, const std::string& name) {
  static unsigned serial = 0;
  for (;;) {
    const std::string path = folder + std::to_string(time(nullptr)) + "-" + std::to_string(getpid()) +
                             "-" + std::to_string(++serial) + "." + name;
    struct stat st;
    if (file_ops::Lstat(path.c_str(), &st) != 0) return path;
  }
}

void RemoveKeptFolderIfEmpty(const std::string& kept_file) {
  // Keeps the rmdir below from ever reaching an ordinary directory that happens to be empty.
  if (!InKeptFolder(kept_file)) return;
  std::string folder = DirectoryPartOf(kept_file);
  folder.pop_back();
  // rmdir leaves a folder that still holds something.
  file_ops::RemoveDir(folder.c_str());
}

bool InKeptFolder(const std::string& host_path) {
  std::string dir = DirectoryPartOf(host_path);
  if (!dir.empty()) dir.pop_back();
  const std::size_t slash = dir.rfind('/');
  return dir.substr(slash == std::string::npos ? 0 : slash + 1) == kKeptFolderName;
}

Errno KeptSpaceIn(const std::string& host_dir, KeptSpace& space) {
  space = KeptSpace();
  const std::string folder = WithSlash(host_dir.empty() ? "./" : host_dir) + kKeptFolderName;
  std::vector<std::string> names;
  if (file_ops::ListDirectory(folder.c_str(), names) != 0) return Errno(errno == ENOENT ? 0 : errno);
  for (const std::string& name : names) {
    struct stat st;
    // A file moved away since the listing is skipped and not counted.
    if (file_ops::Lstat((folder + "/" + name).c_str(), &st) != 0) continue;
    ++space.files;
    if (S_ISREG(st.st_mode)) space.bytes += st.st_size;
  }
  return {};
}
