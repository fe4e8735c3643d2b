// The system calls every file of the program goes through, each a point of
// the fault seam (file_faults.h) where a test can count it, fail it or run
// a hook there.
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cerrno>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/seam/file_faults.h"

// Each returns what the system call returns (-1 with errno set on failure).
namespace file_ops {
// A new file gets mode & ~umask. A path that is a symbolic link is, when
// opened for writing, followed under the rule for links (LinkMayBeFollowed):
// EACCES otherwise. Through another user's links nothing is created, and
// the file is truncated only once it is open and seen to be theirs.
int Open(const char* path, int flags, mode_t mode = 0666);
// Open for a file the program reads or writes as data: only a regular file
// is kept open. The open itself never blocks (a FIFO without a writer, a
// device); the non-blocking flag is cleared once the file is known to be
// regular. Anything else (a directory, FIFO, device, socket) is closed again
// and answered -1 with errno kNotRegularErrno.
// status (when given) receives the status the check took of the file opened.
int OpenRegular(const char* path, int flags, mode_t mode = 0666, struct stat* status = nullptr);
// The errno OpenRegular gives for a file that is not a regular file.
constexpr int kNotRegularErrno = ENXIO;
// Open for a file an area holds (one its listing names or its directory
// shows), whatever the flags: as OpenRegular, except that every symbolic
// link on the way must be one that Open follows for writing (EACCES
// otherwise), so that a link planted by someone else never makes the
// program copy, measure or search the file it leads to. The name the links
// end at is opened without following a link put there meanwhile (EACCES),
// and what another user's links lead to is never created or truncated.
// seen_no_link: the caller has just seen that path itself is no link (its
// lstat), so there is no walk to make; should a link be there by now, the
// walk is made after all. status as for OpenRegular.
int OpenAreaFile(const char* path, int flags, bool seen_no_link = false,
                 struct stat* status = nullptr);
// The status of the file name in the directory open as dir_fd (whose path
// is dir) under the same rule: name itself when it is no link, otherwise
// the file its links lead to, each of them one that may be followed
// (EACCES otherwise). The look at name counts as one stat, following its
// links as one more.
int StatAreaFileAt(int dir_fd, const std::string& dir, const char* name, struct stat* st);
ssize_t Read(int fd, void* buffer, std::size_t count);
ssize_t PRead(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t Write(int fd, const void* buffer, std::size_t count);
// One write(2), tried again only after an interruption that wrote nothing:
// what it wrote, a short count included. For a file opened with O_APPEND,
// where each call lands at the end as it is then.
ssize_t WriteOnce(int fd, const void* buffer, std::size_t count);
ssize_t PWrite(int fd, const void* buffer, std::size_t count, off_t offset);
int Fsync(int fd);
// Forces everything written to the file system holding fd to disk; counted
// as a flush.
int SyncFs(int fd);
int Close(int fd);
int Ftruncate(int fd, off_t length);  // counted as a write
// replace = false never replaces an existing name (EEXIST).
int Rename(const char* from, const char* to, bool replace);
// Swaps the two names in one step (renameat2's RENAME_EXCHANGE), both of
// which must exist; counted as a rename. A file system that cannot swap
// answers -1 with errno kCannotExchangeErrno.
int Exchange(const char* a, const char* b);
constexpr int kCannotExchangeErrno = EOPNOTSUPP;
int Link(const char* from, const char* to);
int Unlink(const char* path);
// mkdir(2); counted as a write.
int MakeDir(const char* path, mode_t mode);
// rmdir(2): only an empty directory goes; counted as an unlink.
int RemoveDir(const char* path);

int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
int Fstat(int fd, struct stat* st);
// statx(2) of name in the directory open as dir_fd.
int Statx(int dir_fd, const char* name, int flags, unsigned int mask, struct statx* st);
// fstatvfs(2); counted as a stat.
int Fstatvfs(int fd, struct statvfs* st);
// The target of the symbolic link at path; -1 with errno on failure.
int Readlink(const char* path, std::string& target);
// access(2); counted as a stat.
int Access(const char* path, int mode);
// faccessat(2) of name in the directory open as dir_fd; counted as a stat.
int FaccessAt(int dir_fd, const char* name, int mode, int flags);
int Fchown(int fd, uid_t owner, gid_t group);
int Fchmod(int fd, mode_t mode);
int Flock(int fd, int operation);
// A lock on bytes [start, start + length) of the file, owned by its open
// file description (fcntl's F_OFD_SETLK, or F_OFD_GETLK with query, which
// then answers in type whether another description holds a lock there:
// F_UNLCK when none). type is F_RDLCK, F_WRLCK or F_UNLCK. Never waits;
// counted as a lock.
int RangeLock(int fd, bool query, short& type, off_t start, off_t length);
// copy_file_range from in's offset to out's, both descriptors' offsets
// advancing; counted as a write.
ssize_t CopyFileRange(int in, int out, std::size_t count);
// The names in the directory, "." and ".." left out; counted as a read.
int ListDirectory(const char* dir, std::vector<std::string>& names);
// The same for a directory already open (read from its start; the
// descriptor's offset moves); counted as a read.
int ListOpenDirectory(int dir_fd, std::vector<std::string>& names);
// The name path comes to after following its symbolic links, each of which
// must be one that may be followed (EACCES otherwise); a name that is no
// link (or does not exist) is its own answer. Another user's links must
// lead to a file that is there (EACCES otherwise): a rewrite would create
// it. Counted as one stat.
int ResolveLinks(const char* path, std::string& final_path);
// fcntl F_SETLEASE / F_GETLEASE.
int SetLease(int fd, int type);
int GetLease(int fd);

// The forms for work inside a directory opened once (dir_fd), whose path
// can then no longer be changed under the work. None follows a symbolic
// link at name: OpenAt adds O_NOFOLLOW (a link there fails with ELOOP),
// StatAt answers the link's own status.
int OpenAt(int dir_fd, const char* name, int flags, mode_t mode = 0666);
int StatAt(int dir_fd, const char* name, struct stat* st);
// A directory held as a place in the tree for the other forms (O_PATH |
// O_DIRECTORY): nothing in it is read or written, so it is counted as a
// stat. A link at name fails (ENOTDIR).
int LookUpAt(int dir_fd, const char* name);
// The target of the symbolic link name; counted as a stat.
int ReadlinkAt(int dir_fd, const char* name, std::string& target);
// Renames from over to (replacing it), both in the directory.
int RenameAt(int dir_fd, const char* from, const char* to);
// Renames from to to, both in the directory, never replacing a name there
// (EEXIST), as Rename(from, to, false) does by path.
int RenameAtNoReplace(int dir_fd, const char* from, const char* to);
int UnlinkAt(int dir_fd, const char* name);
// mkdirat(2); counted as a write.
int MakeDirAt(int dir_fd, const char* name, mode_t mode);

// The rule for links, first half: true when the symbolic link at link_path
// (whose lstat is link_st) may be followed at all: its owner is the
// effective user or the owner of the directory that holds it (the kernel's
// protected symlinks, applied everywhere). The second half is in the walk
// along a chain: a link of another user than the effective one is followed
// only where the file the chain ends at belongs to the link's owner, what
// that user could write anyway.
bool LinkMayBeFollowed(const char* link_path, const struct stat& link_st);
}  // namespace file_ops
