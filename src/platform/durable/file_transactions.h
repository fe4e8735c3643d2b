// The two whole-file transactions of the commands: a copy of a file put
// into another directory under its own name only once it is whole on disk,
// and a file replaced by new bytes through a temporary file renamed over
// it. Each answers what failed and why; neither shows or stops anything.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

class Folder;
class WorkProgress;
#include "platform/dos_errors.h"

// The step a copy into a directory failed at.
enum class PlaceFailure {
  kNone,
  kNameTaken,      // the name is there already (before the copy or at its rename)
  kLock,           // the directory could not be locked (EWOULDBLOCK: another ORVANTO holds it)
  kSourceOpen,     // the source cannot be opened as a file of an area
  kCreate,         // the hidden copy cannot be created
  kNoSpace,        // the copy did not fit: no space, the quota, the file too large
  kRead,           // reading the source failed
  kWrite,          // writing the copy or forcing it to disk failed
  kRename,         // the whole copy could not be given its name
  kSyncDirectory,  // the directory could not be forced to disk after the rename
};

// The step of a copy's failure, as a placing tells it.
enum class CopyFailure;
PlaceFailure PlaceFailureOf(CopyFailure failure);

struct PlaceResult {
  PlaceFailure failed = PlaceFailure::kNone;
  Errno err;  // the errno of the failure
  bool ok() const { return failed == PlaceFailure::kNone; }
};

// Copies from_host (a file of an area) to to_host, a name that must not
// exist yet: the copy is made under a hidden name in to_host's directory
// (".orvanto-move-<pid>-<serial>", which a sweep removes once its writer is
// gone), with that directory's DirectoryLock held so that no other ORVANTO
// sweeps it meanwhile, forced to disk with its directory (see
// CopyIntoNewFile), then renamed to to_host without ever replacing a name
// that appeared meanwhile, and the directory forced to disk again. On every
// failure but kSyncDirectory no copy is left, hidden or named; after
// kSyncDirectory the copy is whole under to_host. A progress hears of a
// wait for another ORVANTO's lock and of the bytes copied.
PlaceResult PlaceCopy(const std::string& from_host, const std::string& to_host,
                      WorkProgress* progress = nullptr);

// The step a replacement failed at.
enum class ReplaceFailure {
  kNone,
  kLookUp,         // the name's links or the status of the file they lead to
  kReadOnly,       // the file is read-only or no regular file: DOS could not create over it
  kCreate,         // the temporary file cannot be created
  kWrite,          // the bytes could not all be written
  kOwners,         // the ownership rule could not be applied
  kFlush,          // the temporary file could not be forced to disk
  kRename,         // the rename over the file (or the close after it) failed
  kSyncDirectory,  // the directory could not be forced to disk after the rename
  // ReplaceOperatorFile's refusals (EACCES), target naming what is refused:
  kForeignLink,  // a symbolic link on the way belongs to another user
  kOpenFolder,   // others than its owner may write in the folder, and it is not sticky
  kForeignFile,  // in a sticky folder others may write in, the file belongs to another user
};

struct ReplaceResult {
  ReplaceFailure failed = ReplaceFailure::kNone;
  Errno err;           // the errno of the failure (EACCES for kReadOnly)
  std::string target;  // the file replaced: host_path, or the name its links lead to
  bool ok() const { return failed == ReplaceFailure::kNone; }
};

// Replaces the file host_path with bytes, or creates it: where host_path is
// a symbolic link, the file it leads to is replaced and the link kept (see
// ResolveRewriteTarget). The bytes go to a temporary file of kind beside
// the target (TempFile), which gets the target's owners and permissions
// (KeepOwnershipOf) or, for a new file, the new-file rule
// (GiveNewFileOwnership), is forced to disk and renamed over the target;
// then the directory is forced to disk. A target that is read-only or no
// regular file is not touched (kReadOnly). Until the rename the name holds
// the old file; on a failure before it the temporary file is removed.
// The stale temporary files of kind in that directory (a killed writer's)
// are removed first; kind is one whose files hold a lock of their own.
ReplaceResult ReplaceFile(const std::string& host_path, std::string_view bytes, const char* kind);

// The same for the file name in folder, every step relative to the folder:
// name is never followed (a symbolic link there is refused, kLookUp with
// EACCES), and the rename stays in the folder whatever happens to its path.
// A new file gets new_mode less the umask.
ReplaceResult ReplaceFileIn(const Folder& folder, const std::string& name, std::string_view bytes,
                            const char* kind, mode_t new_mode = 0666);

// For a file the operator names (--output): path is reached through no
// symbolic link another user owns, in any of its components (kForeignLink),
// into a folder others cannot write in (kOpenFolder), unless it is sticky
// and the file there, if any, is the running user's (kForeignFile); then
// replaced by ReplaceFileIn. A folder missing on the way is kLookUp.
ReplaceResult ReplaceOperatorFile(const std::string& path, std::string_view bytes,
                                  const char* kind);
