// Hidden temporary files beside the files they will replace: made
// exclusively, each held under an flock (its own or its directory's) while
// it lives, so that a stale one is known by its free lock and swept, and
// every live one of this process known, so that a run-time stop removes
// them all.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_codes.h"

// A hidden file beside the one it will replace, named
// ".orvanto-<kind>-<pid>-<serial>" (no DOS search shows it), created
// exclusively and held under an exclusive flock for as long as it lives, or
// in a directory whose DirectoryLock its creator holds for as long. Every
// live one is known, so that the run-time stop can remove them all.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  ~TempFile();  // Discard()

  // Creates one in dir (a directory part: "" or ending in '/'), open for
  // reading and writing. dir_locked tells that the caller holds dir's
  // DirectoryLock, under which alone other processes sweep it, until the
  // file is gone: the file then needs no lock of its own. None or an errno.
  Errno Create(const std::string& dir, const char* kind, bool dir_locked = false);
  // The same in the folder open as dir_fd, whose path is dir, every step
  // relative to it; dir_fd must stay open while the file lives. The file
  // holds a lock of its own and gets mode less the umask.
  Errno CreateIn(int dir_fd, const std::string& dir, const char* kind, mode_t mode = 0666);
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Removes the file (when it still exists) and closes it.
  void Discard();
  // Renames it over to (replacing it) and closes it, which frees its lock;
  // None or an errno (when the rename failed it is still a live temporary
  // file; a failed close comes after the rename). For one made by
  // CreateIn, to is a name in its folder.
  Errno RenameOver(const std::string& to);
  // Swaps the file's name with `other` in one step: `other` then names this
  // file (still open as fd()), and path() names what `other` named, a
  // second name of it kept tracked until it is given away or discarded.
  // None or an errno (file_ops::kCannotExchangeErrno where the file system
  // cannot swap names).
  Errno ExchangeWith(const std::string& other);
  // Gives what path() names the name `to`, replacing it; where `to` names
  // the same file already, path() is only removed. The file stays open
  // (fd()) until Discard. None or an errno (path() is then kept).
  Errno GiveNameTo(const std::string& to);
  // Leaves what path() names where it is, under that name: no longer this
  // process's temporary file, so no stop removes it. For a file of someone
  // else's that a swap put there and that could not be given a name back.
  void LeaveName();
  // Closes the file once path() is given away; none or the close's errno.
  Errno Close();

 private:
  // Create and CreateIn: at is AT_FDCWD for a path-based file.
  Errno CreateAt(int at, const std::string& dir, const char* kind, bool dir_locked, mode_t mode);
  // The name the system calls are given: the whole path, or the name in
  // the folder.
  const char* at_name() const { return path_.c_str() + name_offset_; }

  int fd_ = -1;
  std::string path_;
  int at_ = AT_FDCWD;  // or the folder a CreateIn made it in
  std::size_t name_offset_ = 0;
};

// The name a temporary file of kind is given in dir (a directory part):
// dir + ".orvanto-<kind>-<pid>-<serial>".
std::string TempName(const std::string& dir, std::string_view kind, unsigned serial);

// Whether a name in a directory is one a temporary file is given.
bool IsTempName(std::string_view name);

// For a temporary name made otherwise than by TempFile (a second link to a
// file): from TrackTemp to UntrackTemp it is one of this process's live
// temporary files, which its sweeps leave alone and RemoveAllTemps removes.
void TrackTemp(const std::string& path);
void UntrackTemp(const std::string& path);

// Removes the temporary files in dir whose lock is free: their writer is
// gone. The caller holds dir's DirectoryLock (a file made under it has no
// lock of its own). A directory that cannot be listed is left alone.
// dir_fd, when not -1, is dir already open (its directory lock's), listed
// instead of opening it again; names, when given, receives every name the
// directory held as it was listed. None or an errno.
Errno SweepStaleTemps(const std::string& dir, int dir_fd = -1,
                    std::vector<std::string>* names = nullptr);

// Removes the temporary files of kind in dir whose lock is free, for a
// writer about to make one of its own there. Only for kinds that are never
// made with dir_locked: each holds a lock of its own while it lives, so no
// DirectoryLock is needed to tell a stale one. dir_fd, when not -1, is dir
// open (every step is then relative to it; otherwise each takes the path).
// None or an errno of the listing.
Errno SweepStaleTempsOfKind(const std::string& dir, const char* kind, int dir_fd = -1);

// A temporary file whose writer is gone, by its name in its directory; or,
// with error set (an errno), one that could not be looked at, so whether
// it is stale is not known.
struct StaleTemp {
  std::string name;
  off_t size = 0;
  int error = 0;
  friend bool operator==(const StaleTemp&, const StaleTemp&) = default;
};

// For a command that works in a directory without rewriting there: takes
// dir's DirectoryLock if it is free at this moment (never waiting; one this
// process holds counts as free), sweeps the stale temporary files and lets
// the lock go. A directory another ORVANTO holds, or one that cannot be
// opened, is left alone: false. With found, nothing is removed: found
// receives the stale files, and those that could not be looked at, in
// name order. dir is a host directory, with or
// without its closing slash. error (when given) tells the two falses apart:
// the errno of a directory that could not be opened or read, 0 otherwise.
bool SweepStaleTempsIfFree(const std::string& dir, std::vector<StaleTemp>* found = nullptr,
                           int* error = nullptr);

// Removes every live temporary file of this process (before a run-time stop).
void RemoveAllTemps();
