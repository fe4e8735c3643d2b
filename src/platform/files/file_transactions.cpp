#include "platform/files/file_transactions.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include "platform/files/backup_file.h"
#include "platform/files/directory_lock.h"
#include "platform/files/file_copies.h"
#include "platform/files/file_directory.h"
#include "platform/files/file_ops.h"
#include "platform/files/file_ownership.h"
#include "platform/files/temp_files.h"

namespace {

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
  if (int e = SyncDirectoryOf(to_host)) return {PlaceFailure::kSyncDirectory, Errno(e)};
  return {};
}

ReplaceResult ReplaceFile(const std::string& host_path, std::string_view bytes, const char* kind) {
  ReplaceResult result;
  result.target = host_path;
  auto failed = [&result](ReplaceFailure step, int err) {
    result.failed = step;
    result.err = Errno(err);
    return result;
  };
  std::string target;
  if (int err = ResolveRewriteTarget(host_path, target))
    return failed(ReplaceFailure::kLookUp, err);
  result.target = target;
  struct stat old;
  const bool replacing = file_ops::Stat(target.c_str(), &old) == 0;
  // A file that cannot be looked at is not taken for a new one: it would
  // lose its owners and permissions.
  if (!replacing && errno != ENOENT) return failed(ReplaceFailure::kLookUp, errno);
  // DOS cannot create over a read-only file; neither does the rename.
  if (replacing && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0))
    return failed(ReplaceFailure::kReadOnly, EACCES);

  // The temporary file is removed by its destructor on every way out
  // before the rename.
  TempFile temp;
  if (int err = temp.Create(DirectoryPartOf(target), kind))
    return failed(ReplaceFailure::kCreate, err);
  if (file_ops::Write(temp.fd(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    return failed(ReplaceFailure::kWrite, errno);
  int owners =
      replacing ? KeepOwnershipOf(target, temp.fd()) : GiveNewFileOwnership(temp.fd(), target);
  if (owners != 0) return failed(ReplaceFailure::kOwners, owners);
  if (file_ops::Fsync(temp.fd()) != 0) return failed(ReplaceFailure::kFlush, errno);
  if (int err = temp.RenameOver(target)) return failed(ReplaceFailure::kRename, err);
  if (int err = SyncDirectoryOf(target)) return failed(ReplaceFailure::kSyncDirectory, err);
  return result;
}
