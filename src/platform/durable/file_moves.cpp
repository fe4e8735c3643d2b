#include "platform/durable/file_moves.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/durable/directory_lock.h"
#include "platform/durable/file_copies.h"
#include "platform/durable/file_directory.h"
#include "platform/durable/temp_files.h"
#include "platform/seam/file_ops.h"

namespace {

// A copy made whole beside to_host and renamed over it.
PlaceResult CopyOver(const std::string& from_host, const std::string& to_host) {
  const std::string dir = DirectoryPartOf(to_host);
  // The hidden copy is this process's until it has its name: no other
  // ORVANTO clears stale temporary files from the directory meanwhile.
  DirectoryLock lock;
  if (!lock.Acquire(dir, LockWaitMs())) return {PlaceFailure::kLock, Errno(errno)};
  static unsigned serial = 0;
  const std::string copy = TempName(dir, "replace", ++serial);
  Errno err;
  if (PlaceFailure failed = PlaceFailureOf(CopyIntoNewFile(from_host, copy, err));
      failed != PlaceFailure::kNone)
    return {failed, err};
  if (file_ops::Rename(copy.c_str(), to_host.c_str(), true) != 0) {
    err = Errno(errno);
    file_ops::Unlink(copy.c_str());
    return {PlaceFailure::kRename, err};
  }
  if (Errno e = SyncDirectoryOf(to_host)) return {PlaceFailure::kSyncDirectory, e};
  return {};
}

}  // namespace

MoveResult MoveFileTo(const std::string& from_host, const std::string& to_host, bool replace,
                      bool sync_names, const std::string& source_to) {
  MoveResult result;
  struct stat st;
  if (file_ops::Lstat(from_host.c_str(), &st) != 0) {
    result.placed = {PlaceFailure::kSourceOpen, Errno(errno)};
    return result;
  }
  if (!S_ISLNK(st.st_mode)) {
    // A rename moves the file itself, whatever it holds, in one step.
    const int renamed = replace ? file_ops::Rename(from_host.c_str(), to_host.c_str(), true)
                                : RenameNoReplace(from_host.c_str(), to_host.c_str());
    if (renamed == 0) {
      if (sync_names) {
        if (Errno e = SyncDirectoryOf(to_host)) {
          result.placed = {PlaceFailure::kSyncDirectory, e};
          return result;
        }
        if (DirectoryPartOf(to_host) != DirectoryPartOf(from_host))
          if (Errno e = SyncDirectoryOf(from_host)) {
            result.placed = {PlaceFailure::kSyncDirectory, e};
            return result;
          }
      }
      return result;
    }
    if (errno == EEXIST) {
      result.placed = {PlaceFailure::kNameTaken, Errno(EEXIST)};
      return result;
    }
    if (errno != EXDEV) {
      result.placed = {PlaceFailure::kRename, Errno(errno)};
      return result;
    }
  }
  result.copied = true;
  result.placed = replace ? CopyOver(from_host, to_host) : PlaceCopy(from_host, to_host);
  // After kSyncDirectory the copy has its name, but perhaps not on disk:
  // the source stays too.
  if (!result.placed.ok()) return result;
  if (!source_to.empty()) {
    if (RenameNoReplace(from_host.c_str(), source_to.c_str()) != 0)
      result.source_left = errno;
    else if (Errno e = SyncDirectoryOf(source_to))
      result.source_left = e.value;
    else if (Errno e2 = SyncDirectoryOf(from_host))
      result.source_left = e2.value;
    return result;
  }
  if (file_ops::Unlink(from_host.c_str()) != 0)
    result.source_left = errno;
  else if (Errno e = SyncDirectoryOf(from_host))
    result.source_left = e.value;
  return result;
}
