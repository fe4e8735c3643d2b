#include "platform/durable/backup_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/file_ownership.h"
#include "platform/durable/temp_files.h"

namespace {

// Whether both names exist and are one file; none or an errno (a name that
// does not exist is no failure).
Errno CompareNames(const std::string& a, const std::string& b, bool& same) {
  same = false;
  struct stat sa, sb;
  if (file_ops::Stat(a.c_str(), &sa) != 0) return Errno(errno == ENOENT ? 0 : errno);
  if (file_ops::Stat(b.c_str(), &sb) != 0) return Errno(errno == ENOENT ? 0 : errno);
  same = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return {};
}

bool NoLinksHere(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS || err == EXDEV;
}

// The copy path of the backup: the file's bytes and permissions under a
// locked temporary name, forced to disk and renamed over the backup.
BackupFailure CopyBackup(const std::string& file_host, const std::string& backup_host,
                         Errno& errno_out, CopyFailure& copy_failure) {
  TempFile copy;
  if (Errno e = copy.Create(DirectoryPartOf(backup_host), "bak")) {
    errno_out = e;
    copy_failure = CopyFailure::kDestinationCreate;
    return BackupFailure::kCopy;
  }
  int in = OpenRegularForReading(file_host);
  if (in < 0) {
    errno_out = Errno(errno);
    copy_failure = CopyFailure::kSourceOpen;
    return BackupFailure::kCopy;
  }
  copy_failure = CopyDescriptor(in, copy.fd(), errno_out);
  file_ops::Close(in);
  if (copy_failure != CopyFailure::kNone) return BackupFailure::kCopy;
  if (Errno e = KeepOwnershipOf(file_host, copy.fd())) {
    errno_out = e;
    copy_failure = CopyFailure::kDestinationCreate;
    return BackupFailure::kCopy;
  }
  if (file_ops::Fsync(copy.fd()) != 0) {
    errno_out = Errno(errno);
    copy_failure = CopyWriteFailure(errno_out);
    return BackupFailure::kCopy;
  }
  if (Errno e = copy.RenameOver(backup_host)) {
    errno_out = e;
    return BackupFailure::kRename;
  }
  return BackupFailure::kNone;
}

}  // namespace

BackupFailure MakeBackup(const std::string& file_host, const std::string& backup_host,
                         Errno& errno_out, CopyFailure& copy_failure, bool backup_seen_absent) {
  errno_out = Errno();
  copy_failure = CopyFailure::kNone;
  struct stat backup_st;
  if (backup_seen_absent || file_ops::Stat(backup_host.c_str(), &backup_st) != 0) {
    if (!backup_seen_absent && errno != ENOENT) {
      errno_out = Errno(errno);
      return BackupFailure::kLink;
    }
    // No backup yet: the link can take its name directly (a name that has
    // appeared meanwhile is replaced the usual way).
    if (file_ops::Link(file_host.c_str(), backup_host.c_str()) == 0) return BackupFailure::kNone;
    if (NoLinksHere(errno)) return CopyBackup(file_host, backup_host, errno_out, copy_failure);
    if (errno != EEXIST) {
      errno_out = Errno(errno);
      return BackupFailure::kLink;
    }
    if (backup_seen_absent) return MakeBackup(file_host, backup_host, errno_out, copy_failure);
  } else {
    struct stat file_st;
    if (file_ops::Stat(file_host.c_str(), &file_st) != 0) {
      if (errno != ENOENT) {
        errno_out = Errno(errno);
        return BackupFailure::kLink;
      }
    } else if (file_st.st_dev == backup_st.st_dev && file_st.st_ino == backup_st.st_ino) {
      return BackupFailure::kNone;
    }
  }
  std::string dir = DirectoryPartOf(backup_host);
  // A link cannot be made under a locked temporary file's name, so the
  // link gets a name of its own; a stale one is only a second name of an
  // old listing, which a sweep removes like any other.
  static unsigned serial = 0;
  std::string link_name;
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    link_name = TempName(dir, "link", ++serial);
    err = file_ops::Link(file_host.c_str(), link_name.c_str()) == 0 ? 0 : errno;
  }
  if (err == 0) {
    TrackTemp(link_name);
    if (file_ops::Rename(link_name.c_str(), backup_host.c_str(), true) != 0) {
      errno_out = Errno(errno);
      file_ops::Unlink(link_name.c_str());
      UntrackTemp(link_name);
      return BackupFailure::kRename;
    }
    UntrackTemp(link_name);
    return BackupFailure::kNone;
  }
  if (!NoLinksHere(err)) {
    errno_out = Errno(err);
    return BackupFailure::kLink;
  }
  return CopyBackup(file_host, backup_host, errno_out, copy_failure);
}

BackupFailure SeparateBackup(const std::string& file_host, const std::string& backup_host,
                             Errno& errno_out, CopyFailure& copy_failure) {
  errno_out = Errno();
  copy_failure = CopyFailure::kNone;
  bool same = false;
  if ((errno_out = CompareNames(file_host, backup_host, same))) return BackupFailure::kLink;
  if (!same) return BackupFailure::kNone;
  return CopyBackup(file_host, backup_host, errno_out, copy_failure);
}

bool SameFile(const std::string& a, const std::string& b) {
  bool same = false;
  return !CompareNames(a, b, same) && same;
}

Errno ResolveRewriteTarget(const std::string& host_path, std::string& target) {
  if (file_ops::ResolveLinks(host_path.c_str(), target) != 0) return LastErrno();
  return {};
}
