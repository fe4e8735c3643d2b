/*
 * Applies ownership to a file through its open descriptor, before the caller relies on its name. A
 * new file takes its ids from the status of its folder; a replacement takes ids and mode from the
 * old file's status, whether read here, passed in or kept in a stamp. Both paths tolerate EPERM
 * from a change of owner or group and return other errors.
 */
#include "platform/durable/file_ownership.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/read_stamp.h"

Errno GiveNewFileOwnership(int fd, const std::string& host_path) {
  std::string dir = DirectoryPartOf(host_path);
  struct stat st;
  if (file_ops::Stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return LastErrno();
  return GiveNewFileOwnershipIn(st, fd);
}

Errno GiveNewFileOwnershipIn(const struct stat& folder, int fd) {
  // An id of -1 tells fchown to leave that id unchanged, so without root only the group is set.
  uid_t owner = geteuid() == 0 ? folder.st_uid : static_cast<uid_t>(-1);
  if (file_ops::Fchown(fd, owner, folder.st_gid) != 0 && errno != EPERM) return LastErrno();
  return {};
}

namespace {

// mode may be a whole st_mode: the mask turns 0100644 into 0644, dropping the file type.
Errno KeepOwnership(uid_t owner, gid_t group, mode_t mode, int new_fd) {
  struct stat now;
  if (file_ops::Fstat(new_fd, &now) != 0) return LastErrno();
  // Mostly the new file has them already: its owner and mode are left alone.
  if (now.st_uid == owner && now.st_gid == group && (now.st_mode & 07777) == (mode & 07777))
    return {};
  if (file_ops::Fchown(new_fd, owner, group) != 0) {
    if (errno != EPERM) return LastErrno();
    // Not allowed to give it away: keep at least the group where we may.
    if (file_ops::Fchown(new_fd, static_cast<uid_t>(-1), group) != 0 && errno != EPERM)
      return LastErrno();
  }
  // After the owner: a change of owner clears the set-id bits.
  if (file_ops::Fchmod(new_fd, mode & 07777) != 0) return LastErrno();
  return {};
}

}  // namespace

// Call before the rename: afterwards old_host would name the new file itself.
Errno KeepOwnershipOf(const std::string& old_host, int new_fd) {
  struct stat st;
  if (file_ops::Stat(old_host.c_str(), &st) != 0) return LastErrno();
  return KeepOwnership(st.st_uid, st.st_gid, st.st_mode, new_fd);
}

Errno KeepOwnershipOf(const ReadStamp& old_file, int new_fd) {
  return KeepOwnership(old_file.owner, old_file.group, old_file.mode, new_fd);
}

Errno KeepOwnershipOf(const struct stat& old_file, int new_fd) {
  return KeepOwnership(old_file.st_uid, old_file.st_gid, old_file.st_mode, new_fd);
}

int CreateNewFile(const std::string& host_path, mode_t mode) {
  int fd = file_ops::Open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return -1;
  if (Errno err = GiveNewFileOwnership(fd, host_path)) {
    file_ops::Close(fd);
    file_ops::Unlink(host_path.c_str());
    // Close and Unlink may overwrite errno, so the first failure is put back for the caller.
    errno = err.value;
    return -1;
  }
  return fd;
}
