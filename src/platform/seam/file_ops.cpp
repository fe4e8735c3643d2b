#include "platform/seam/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "platform/seam/file_faults.h"

namespace {

// Writes all count bytes through write_some(pointer, length, done so far),
// going on after interruptions; a write that makes no progress is a full disk.
template <typename WriteSome>
ssize_t WriteWhole(const void* buffer, std::size_t count, WriteSome write_some) {
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = write_some(p + done, count - done, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) {
      errno = ENOSPC;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Where following a name's symbolic links ended.
struct LinkWalk {
  std::string final_path;  // the name that is no link (or is not there)
  bool there = false;      // final_path exists
  // A link on the way belongs to another user than the one running: then
  // they all belong to owner, and the file they lead to must be owner's.
  bool foreign = false;
  uid_t owner = 0;
};

// Follows the symbolic links at path one by one. A link of the running
// user's is followed; one of anybody else only where it belongs to the
// owner of its directory and the file the chain ends at belongs to the
// link's owner too: what that user could write anyway, never a file of
// ours they steered a write or a read to. A chain through two other users'
// links ends at no file both own. A chain of another user's that ends at
// nothing is answered here (walk.there false) and refused by whoever would
// create the file. None or an errno.
Errno WalkLinks(const std::string& path, LinkWalk& walk) {
  const uid_t me = geteuid();
  std::string at = path;
  // As many links as the kernel follows in one lookup.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    const bool there = lstat(at.c_str(), &st) == 0;
    if (!there || !S_ISLNK(st.st_mode)) {
      walk.final_path = at;
      walk.there = there;
      if (walk.foreign && there && st.st_uid != walk.owner) return Errno(EACCES);
      return {};
    }
    if (st.st_uid != me) {
      if (!file_ops::LinkMayBeFollowed(at.c_str(), st)) return Errno(EACCES);
      if (walk.foreign && st.st_uid != walk.owner) return Errno(EACCES);
      walk.foreign = true;
      walk.owner = st.st_uid;
    }
    char target[PATH_MAX];
    ssize_t n = readlink(at.c_str(), target, sizeof target);
    if (n < 0) return LastErrno();
    if (static_cast<std::size_t>(n) >= sizeof target) return Errno(ENAMETOOLONG);
    std::string next(target, static_cast<std::size_t>(n));
    if (next.empty()) return Errno(ENOENT);
    if (next[0] != '/') {
      std::size_t slash = at.rfind('/');
      if (slash != std::string::npos) next = at.substr(0, slash + 1) + next;
    }
    at = next;
  }
  return Errno(ELOOP);
}

// Opens the name a walk ended at, never through a link put there since
// (EACCES). Where another user's links led there, nothing is created
// through them, and the file is truncated only once it is known, open, to
// be still theirs: the name may have been given another file meanwhile.
int OpenWalked(const LinkWalk& walk, int flags, mode_t mode) {
  int open_flags = flags | O_NOFOLLOW | O_CLOEXEC;
  if (walk.foreign) {
    if (!walk.there && (flags & O_CREAT)) {
      errno = EACCES;
      return -1;
    }
    open_flags &= ~(O_CREAT | O_TRUNC);
  }
  int fd;
  do fd = open(walk.final_path.c_str(), open_flags, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ELOOP) errno = EACCES;
    return -1;
  }
  if (!walk.foreign) return fd;
  struct stat st;
  int err = fstat(fd, &st) != 0 ? errno : st.st_uid != walk.owner ? EACCES : 0;
  if (!err && (flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY && ftruncate(fd, 0) != 0)
    err = errno;
  if (err) {
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace

namespace file_ops {

bool LinkMayBeFollowed(const char* link_path, const struct stat& link_st) {
  if (link_st.st_uid == geteuid()) return true;
  struct stat dir;
  if (stat(DirectoryOf(link_path).c_str(), &dir) != 0) return false;
  return dir.st_uid == link_st.st_uid;
}

int Open(const char* path, int flags, mode_t mode) {
  if (FaultedHere(FileOp::kOpen)) return -1;
  // An exclusive create never follows a link: there is nothing to check.
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  const bool walks =
      !exclusive && ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)));
  LinkWalk walk;
  if (walks) {
    if (Errno err = WalkLinks(path, walk)) {
      errno = err.value;
      return -1;
    }
  }
  const char* name = walks ? walk.final_path.c_str() : path;
  // A file without any write permission is what DOS calls read-only: it is
  // not opened for writing (nor truncated), not even for root, who would
  // otherwise pass. Checked first, since O_TRUNC acts as the file opens.
  if ((flags & O_ACCMODE) != O_RDONLY && !(flags & O_EXCL)) {
    struct stat st;
    if (stat(name, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
      errno = EACCES;
      return -1;
    }
  }
  if (walks) return OpenWalked(walk, flags, mode);
  int fd;
  do fd = open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenRegular(const char* path, int flags, mode_t mode, struct stat* status) {
  int fd = Open(path, flags | O_NONBLOCK, mode);
  if (fd < 0) {
    // A FIFO without a reader, a socket, a device without its driver: all
    // refused before they are opened.
    if (errno == ENXIO || errno == ENODEV || errno == EISDIR) errno = kNotRegularErrno;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = kNotRegularErrno;
    return -1;
  }
  if (status) *status = st;
  if ((flags & O_NONBLOCK) == 0) {
    // The status flags the file was opened with, less the non-blocking one.
    constexpr int kStatusFlags = O_APPEND | O_ASYNC | O_DIRECT | O_NOATIME;
    if (fcntl(fd, F_SETFL, flags & kStatusFlags) != 0) {
      int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
  }
  return fd;
}

int OpenAreaFile(const char* path, int flags, bool seen_no_link, struct stat* status) {
  if (seen_no_link) {
    int fd = OpenRegular(path, flags | O_NOFOLLOW, 0666, status);
    if (fd >= 0 || errno != ELOOP) return fd;
  }
  LinkWalk walk;
  if (Errno err = WalkLinks(path, walk)) {
    errno = err.value;
    return -1;
  }
  // Nothing is made or cut through another user's link.
  if (walk.foreign && (flags & (O_CREAT | O_TRUNC))) {
    errno = EACCES;
    return -1;
  }
  struct stat st;
  int fd = OpenRegular(walk.final_path.c_str(), flags | O_NOFOLLOW, 0666, &st);
  if (fd < 0) {
    if (errno == ELOOP) errno = EACCES;
    return -1;
  }
  // The name the links end at may have been given another file meanwhile.
  if (walk.foreign && st.st_uid != walk.owner) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  if (status) *status = st;
  return fd;
}

int StatAreaFileAt(int dir_fd, const std::string& dir, const char* name, struct stat* st) {
  if (FaultedHere(FileOp::kStat)) return -1;
  if (fstatat(dir_fd, name, st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISLNK(st->st_mode)) return 0;
  if (FaultedHere(FileOp::kStat)) return -1;
  std::string path = dir.empty() ? std::string(name)
                     : dir.back() == '/' ? dir + name
                                         : dir + '/' + name;
  LinkWalk walk;
  if (Errno err = WalkLinks(path, walk)) {
    errno = err.value;
    return -1;
  }
  if (lstat(walk.final_path.c_str(), st) != 0) return -1;
  if (S_ISLNK(st->st_mode) || (walk.foreign && st->st_uid != walk.owner)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

ssize_t Read(int fd, void* buffer, std::size_t count) {
  if (FaultedHere(FileOp::kRead)) return -1;
  ssize_t n;
  do n = read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t PRead(int fd, void* buffer, std::size_t count, off_t offset) {
  if (FaultedHere(FileOp::kRead)) return -1;
  ssize_t n;
  do n = pread(fd, buffer, count, offset);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t Write(int fd, const void* buffer, std::size_t count) {
  if (FaultedHere(FileOp::kWrite)) return -1;
  return WriteWhole(buffer, count, [fd](const char* p, std::size_t n, std::size_t) {
    return write(fd, p, n);
  });
}

ssize_t WriteOnce(int fd, const void* buffer, std::size_t count) {
  if (FaultedHere(FileOp::kWrite)) return -1;
  ssize_t n;
  do n = write(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t PWrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  if (FaultedHere(FileOp::kWrite)) return -1;
  return WriteWhole(buffer, count, [fd, offset](const char* p, std::size_t n, std::size_t done) {
    return pwrite(fd, p, n, offset + static_cast<off_t>(done));
  });
}

int Fsync(int fd) {
  if (FaultedHere(FileOp::kFlush)) return -1;
  return fsync(fd);
}

int SyncFs(int fd) {
  if (FaultedHere(FileOp::kFlush)) return -1;
  return syncfs(fd);
}

int Close(int fd) {
  if (FaultedHere(FileOp::kClose)) {
    // The descriptor is gone either way, as after a real failed close.
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return close(fd);
}

int Ftruncate(int fd, off_t length) {
  if (FaultedHere(FileOp::kWrite)) return -1;
  return ftruncate(fd, length);
}

int Rename(const char* from, const char* to, bool replace) {
  if (FaultedHere(FileOp::kRename)) return -1;
  if (replace) return rename(from, to);
#ifdef SYS_renameat2
  long r = syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* RENAME_NOREPLACE */);
  if (r == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
#endif
  // The file system refuses the flag: a link cannot replace either, and the
  // old name goes only once the new one holds the file.
  if (link(from, to) != 0) return -1;
  if (unlink(from) != 0) {
    int saved = errno;
    unlink(to);
    errno = saved;
    return -1;
  }
  return 0;
}

int Exchange(const char* a, const char* b) {
  if (FaultedHere(FileOp::kRename)) return -1;
#ifdef SYS_renameat2
  long r = syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, 2 /* RENAME_EXCHANGE */);
  if (r == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
#endif
  errno = kCannotExchangeErrno;
  return -1;
}

int Link(const char* from, const char* to) {
  if (FaultedHere(FileOp::kLink)) return -1;
  return link(from, to);
}

int Unlink(const char* path) {
  if (FaultedHere(FileOp::kUnlink)) return -1;
  return unlink(path);
}

int MakeDir(const char* path, mode_t mode) {
  if (FaultedHere(FileOp::kWrite)) return -1;
  return mkdir(path, mode);
}

int RemoveDir(const char* path) {
  if (FaultedHere(FileOp::kUnlink)) return -1;
  return rmdir(path);
}

int Stat(const char* path, struct stat* st) {
  if (FaultedHere(FileOp::kStat)) return -1;
  return stat(path, st);
}

int Lstat(const char* path, struct stat* st) {
  if (FaultedHere(FileOp::kStat)) return -1;
  return lstat(path, st);
}

int Fstat(int fd, struct stat* st) {
  if (FaultedHere(FileOp::kStat)) return -1;
  return fstat(fd, st);
}

int Statx(int dir_fd, const char* name, int flags, unsigned int mask, struct statx* st) {
  if (FaultedHere(FileOp::kStat)) return -1;
  return statx(dir_fd, name, flags, mask, st);
}

int Fstatvfs(int fd, struct statvfs* st) {
  if (FaultedHere(FileOp::kStat)) return -1;
  return fstatvfs(fd, st);
}

int Readlink(const char* path, std::string& target) {
  if (FaultedHere(FileOp::kStat)) return -1;
  char buffer[PATH_MAX];
  ssize_t n = readlink(path, buffer, sizeof buffer);
  if (n < 0) return -1;
  if (static_cast<std::size_t>(n) >= sizeof buffer) {
    errno = ENAMETOOLONG;
    return -1;
  }
  target.assign(buffer, static_cast<std::size_t>(n));
  return 0;
}

int ResolveLinks(const char* path, std::string& final_path) {
  if (FaultedHere(FileOp::kStat)) return -1;
  LinkWalk walk;
  Errno err = WalkLinks(path, walk);
  // What is written at the end of another user's links must be a file of
  // theirs already, not one that the write would create.
  if (!err && walk.foreign && !walk.there) err = Errno(EACCES);
  if (err) {
    errno = err.value;
    return -1;
  }
  final_path = walk.final_path;
  return 0;
}

int Access(const char* path, int mode) {
  if (FaultedHere(FileOp::kStat)) return -1;
  return access(path, mode);
}

int FaccessAt(int dir_fd, const char* name, int mode, int flags) {
  if (FaultedHere(FileOp::kStat)) return -1;
  return faccessat(dir_fd, name, mode, flags);
}

int Fchown(int fd, uid_t owner, gid_t group) {
  if (FaultedHere(FileOp::kOwn)) return -1;
  return fchown(fd, owner, group);
}

int Fchmod(int fd, mode_t mode) {
  if (FaultedHere(FileOp::kOwn)) return -1;
  return fchmod(fd, mode);
}

int Flock(int fd, int operation) {
  if (FaultedHere(FileOp::kLock)) return -1;
  int r;
  do r = flock(fd, operation);
  while (r != 0 && errno == EINTR);
  return r;
}

int RangeLock(int fd, bool query, short& type, off_t start, off_t length) {
  if (FaultedHere(FileOp::kLock)) return -1;
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  int r;
  do r = fcntl(fd, query ? F_OFD_GETLK : F_OFD_SETLK, &lock);
  while (r != 0 && errno == EINTR);
  if (r == 0 && query) type = lock.l_type;
  return r;
}

ssize_t CopyFileRange(int in, int out, std::size_t count) {
  if (FaultedHere(FileOp::kWrite)) return -1;
  ssize_t n;
  do n = copy_file_range(in, nullptr, out, nullptr, count, 0);
  while (n < 0 && errno == EINTR);
  return n;
}

int ListDirectory(const char* dir, std::vector<std::string>& names) {
  if (FaultedHere(FileOp::kRead)) return -1;
  DIR* d = opendir(dir);
  if (!d) return -1;
  names.clear();
  errno = 0;
  while (dirent* e = readdir(d)) {
    std::string name(e->d_name);
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int err = errno;
  closedir(d);
  errno = err;
  return err ? -1 : 0;
}

int ListOpenDirectory(int dir_fd, std::vector<std::string>& names) {
  if (FaultedHere(FileOp::kRead)) return -1;
  if (lseek(dir_fd, 0, SEEK_SET) != 0) return -1;
  names.clear();
  alignas(8) char buffer[32 * 1024];
  for (;;) {
    ssize_t n = getdents64(dir_fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) return 0;
    for (ssize_t at = 0; at < n;) {
      const dirent64* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      std::string_view name(e->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
  }
}

int OpenAt(int dir_fd, const char* name, int flags, mode_t mode) {
  if (FaultedHere(FileOp::kOpen)) return -1;
  int fd;
  do fd = openat(dir_fd, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int StatAt(int dir_fd, const char* name, struct stat* st) {
  if (FaultedHere(FileOp::kStat)) return -1;
  return fstatat(dir_fd, name, st, AT_SYMLINK_NOFOLLOW);
}

int LookUpAt(int dir_fd, const char* name) {
  if (FaultedHere(FileOp::kStat)) return -1;
  int fd;
  do fd = openat(dir_fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int ReadlinkAt(int dir_fd, const char* name, std::string& target) {
  if (FaultedHere(FileOp::kStat)) return -1;
  char buffer[PATH_MAX];
  ssize_t n = readlinkat(dir_fd, name, buffer, sizeof buffer);
  if (n < 0) return -1;
  if (static_cast<std::size_t>(n) >= sizeof buffer) {
    errno = ENAMETOOLONG;
    return -1;
  }
  target.assign(buffer, static_cast<std::size_t>(n));
  return 0;
}

int RenameAt(int dir_fd, const char* from, const char* to) {
  if (FaultedHere(FileOp::kRename)) return -1;
  return renameat(dir_fd, from, dir_fd, to);
}

int RenameAtNoReplace(int dir_fd, const char* from, const char* to) {
  if (FaultedHere(FileOp::kRename)) return -1;
#ifdef SYS_renameat2
  long r = syscall(SYS_renameat2, dir_fd, from, dir_fd, to, 1 /* RENAME_NOREPLACE */);
  if (r == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
#endif
  if (linkat(dir_fd, from, dir_fd, to, 0) != 0) return -1;
  if (unlinkat(dir_fd, from, 0) != 0) {
    int saved = errno;
    unlinkat(dir_fd, to, 0);
    errno = saved;
    return -1;
  }
  return 0;
}

int UnlinkAt(int dir_fd, const char* name) {
  if (FaultedHere(FileOp::kUnlink)) return -1;
  return unlinkat(dir_fd, name, 0);
}

int MakeDirAt(int dir_fd, const char* name, mode_t mode) {
  if (FaultedHere(FileOp::kWrite)) return -1;
  return mkdirat(dir_fd, name, mode);
}

int SetLease(int fd, int type) {
  if (FaultedHere(FileOp::kLease)) return -1;
  return fcntl(fd, F_SETLEASE, type);
}

int GetLease(int fd) {
  if (FaultedHere(FileOp::kLease)) return -1;
  return fcntl(fd, F_GETLEASE);
}

}  // namespace file_ops
