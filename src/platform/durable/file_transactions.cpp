#include "platform/durable/file_transactions.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "platform/durable/backup_file.h"
#include "platform/durable/directory_lock.h"
#include "platform/durable/file_copies.h"
#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/file_ownership.h"
#include "platform/durable/folder_walk.h"
#include "platform/durable/temp_files.h"

PlaceFailure PlaceFailureOf(CopyFailure failure) {
  switch (failure) {
    case CopyFailure::kNone:
      return PlaceFailure::kNone;
    case CopyFailure::kSourceOpen:
      return PlaceFailure::kSourceOpen;
    case CopyFailure::kDestinationCreate:
      return PlaceFailure::kCreate;
    case CopyFailure::kNoSpace:
      return PlaceFailure::kNoSpace;
    case CopyFailure::kRead:
      return PlaceFailure::kRead;
    case CopyFailure::kWrite:
      break;
  }
  return PlaceFailure::kWrite;
}

namespace {

}  // namespace

PlaceResult PlaceCopy(const std::string& from_host, const std::string& to_host,
                      WorkProgress* progress) {
  // A name already there is refused before anything is copied; one that
  // appears during the copy is kept by the rename below.
  struct stat st;
  if (file_ops::Lstat(to_host.c_str(), &st) == 0) return {PlaceFailure::kNameTaken, Errno(EEXIST)};
  const std::string dir = DirectoryPartOf(to_host);
  // The hidden copy is this process's until it has its name: no other
  // ORVANTO clears stale temporary files from the directory meanwhile.
  DirectoryLock lock;
  if (!lock.Acquire(dir, LockWaitMs(), progress)) return {PlaceFailure::kLock, Errno(errno)};
  static unsigned serial = 0;
  const std::string copy = TempName(dir, "move", ++serial);
  Errno err;
  if (PlaceFailure failed = PlaceFailureOf(CopyIntoNewFile(from_host, copy, err, progress));
      failed != PlaceFailure::kNone)
    return {failed, err};
  if (RenameNoReplace(copy.c_str(), to_host.c_str()) != 0) {
    err = Errno(errno);
    file_ops::Unlink(copy.c_str());
    return {err == Errno(EEXIST) ? PlaceFailure::kNameTaken : PlaceFailure::kRename, err};
  }
  if (Errno e = SyncDirectoryOf(to_host)) return {PlaceFailure::kSyncDirectory, e};
  return {};
}

ReplaceResult ReplaceFile(const std::string& host_path, std::string_view bytes, const char* kind) {
  ReplaceResult result;
  result.target = host_path;
  auto failed = [&result](ReplaceFailure step, Errno err) {
    result.failed = step;
    result.err = err;
    return result;
  };
  std::string target;
  if (Errno err = ResolveRewriteTarget(host_path, target))
    return failed(ReplaceFailure::kLookUp, err);
  result.target = target;
  struct stat old;
  const bool replacing = file_ops::Stat(target.c_str(), &old) == 0;
  // A file that cannot be looked at is not taken for a new one: it would
  // lose its owners and permissions.
  if (!replacing && errno != ENOENT) return failed(ReplaceFailure::kLookUp, LastErrno());
  // DOS cannot create over a read-only file; neither does the rename.
  if (replacing && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0))
    return failed(ReplaceFailure::kReadOnly, Errno(EACCES));

  // What a writer of this kind killed here left goes first: nothing else
  // would ever remove it. A folder that cannot be listed fails below.
  (void)SweepStaleTempsOfKind(DirectoryPartOf(target), kind);
  // The temporary file is removed by its destructor on every way out
  // before the rename.
  TempFile temp;
  if (Errno err = temp.Create(DirectoryPartOf(target), kind))
    return failed(ReplaceFailure::kCreate, err);
  if (file_ops::Write(temp.fd(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    return failed(ReplaceFailure::kWrite, LastErrno());
  Errno owners =
      replacing ? KeepOwnershipOf(target, temp.fd()) : GiveNewFileOwnership(temp.fd(), target);
  if (owners) return failed(ReplaceFailure::kOwners, owners);
  if (file_ops::Fsync(temp.fd()) != 0) return failed(ReplaceFailure::kFlush, LastErrno());
  if (Errno err = temp.RenameOver(target)) return failed(ReplaceFailure::kRename, err);
  if (Errno err = SyncDirectoryOf(target)) return failed(ReplaceFailure::kSyncDirectory, err);
  return result;
}

ReplaceResult ReplaceFileIn(const Folder& folder, const std::string& name, std::string_view bytes,
                            const char* kind, mode_t new_mode) {
  ReplaceResult result;
  result.target = folder.path() + name;
  auto failed = [&result](ReplaceFailure step, Errno err) {
    result.failed = step;
    result.err = err;
    return result;
  };
  struct stat old;
  const bool replacing = file_ops::StatAt(folder.fd(), name.c_str(), &old) == 0;
  if (!replacing && errno != ENOENT) return failed(ReplaceFailure::kLookUp, LastErrno());
  // A link that appeared after the caller's walk is not followed now.
  if (replacing && S_ISLNK(old.st_mode)) return failed(ReplaceFailure::kLookUp, Errno(EACCES));
  if (replacing && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0))
    return failed(ReplaceFailure::kReadOnly, Errno(EACCES));

  // Only tidying: a folder that cannot be listed fails at the create below.
  (void)SweepStaleTempsOfKind(folder.path(), kind, folder.fd());
  TempFile temp;
  if (Errno err = temp.CreateIn(folder.fd(), folder.path(), kind, replacing ? 0666 : new_mode))
    return failed(ReplaceFailure::kCreate, err);
  if (file_ops::Write(temp.fd(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    return failed(ReplaceFailure::kWrite, LastErrno());
  Errno owners = replacing ? KeepOwnershipOf(old, temp.fd())
                         : GiveNewFileOwnershipIn(folder.status(), temp.fd());
  if (owners) return failed(ReplaceFailure::kOwners, owners);
  if (file_ops::Fsync(temp.fd()) != 0) return failed(ReplaceFailure::kFlush, LastErrno());
  if (Errno err = temp.RenameOver(name)) return failed(ReplaceFailure::kRename, err);
  // Some file systems cannot sync a directory and need not.
  if (file_ops::Fsync(folder.fd()) != 0 && errno != EINVAL && errno != EROFS)
    return failed(ReplaceFailure::kSyncDirectory, LastErrno());
  return result;
}

ReplaceResult ReplaceOperatorFile(const std::string& path, std::string_view bytes,
                                  const char* kind) {
  Folder folder;
  std::string name, foreign_link;
  if (Errno err = WalkToFile(path, folder, name, &foreign_link)) {
    if (!foreign_link.empty())
      return {ReplaceFailure::kForeignLink, Errno(EACCES), foreign_link};
    return {ReplaceFailure::kLookUp, err, path};
  }
  const mode_t mode = folder.status().st_mode;
  // A folder the board's group shares is the board's own; one that every
  // user may write in is not.
  if ((mode & S_IWOTH) != 0) {
    const std::string shown = folder.path().empty() ? "./" : folder.path();
    // Anyone who may write there could swap names under the work.
    if ((mode & S_ISVTX) == 0) return {ReplaceFailure::kOpenFolder, Errno(EACCES), shown};
    // A sticky folder keeps others from renaming or removing our names,
    // not from leaving a file of their own under the one asked for.
    struct stat st;
    if (file_ops::StatAt(folder.fd(), name.c_str(), &st) == 0 && st.st_uid != geteuid())
      return {ReplaceFailure::kForeignFile, Errno(EACCES), folder.path() + name};
  }
  return ReplaceFileIn(folder, name, bytes, kind);
}
