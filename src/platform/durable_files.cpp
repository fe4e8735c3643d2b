#include "platform/durable_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "platform/directory_lock.h"
#include "platform/dos_errors.h"
#include "platform/file_ops.h"

namespace {

// Temporary names start with a dot, so no DOS directory search shows them.
constexpr std::string_view kTempPrefix = ".orvanto-";
constexpr std::size_t kCopyBlock = 1 << 20;
// copy_file_range is asked for this much at a time (it may do less).
constexpr std::size_t kCopyRangeBlock = 1 << 30;
// How long a new temporary file waits for another process's look at its
// lock to end.
constexpr int kTempLockWaitMs = 100;

// Every live temporary file of this process (a batch holds one per area).
std::unordered_set<std::string> g_temps;

void Track(const std::string& path) { g_temps.insert(path); }

void Untrack(const std::string& path) { g_temps.erase(path); }

bool Tracked(const std::string& path) { return g_temps.count(path) != 0; }

CopyFailure WriteFailure(int err) {
  return IsNoSpaceErrno(err) ? CopyFailure::kNoSpace : CopyFailure::kWrite;
}

// The file system cannot copy between these two descriptors in the kernel.
bool NoRangeCopy(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF ||
         err == ETXTBSY;
}

// Copies everything from in (at its offset) to out; kNone or the failure.
CopyFailure CopyDescriptor(int in, int out, int& errno_out) {
  bool ranges = true;
  std::string buffer;
  for (;;) {
    if (ranges) {
      ssize_t n = file_ops::CopyFileRange(in, out, kCopyRangeBlock);
      if (n > 0) continue;
      if (n == 0) return CopyFailure::kNone;
      if (!NoRangeCopy(errno)) {
        errno_out = errno;
        return WriteFailure(errno_out);
      }
      ranges = false;
    }
    if (buffer.empty()) buffer.resize(kCopyBlock);
    ssize_t n = file_ops::Read(in, buffer.data(), buffer.size());
    if (n < 0) {
      errno_out = errno;
      return CopyFailure::kRead;
    }
    if (n == 0) return CopyFailure::kNone;
    if (file_ops::Write(out, buffer.data(), static_cast<std::size_t>(n)) < 0) {
      errno_out = errno;
      return WriteFailure(errno_out);
    }
  }
}

// Opens a regular file for reading without ever blocking (a FIFO or a
// device is refused with EACCES); the descriptor or -1 with errno set.
int OpenRegularForReading(const std::string& host_path) {
  int fd = file_ops::Open(host_path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  int err = file_ops::Fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EACCES;
  if (err) {
    file_ops::Close(fd);
    errno = err;
    return -1;
  }
  // O_NONBLOCK means nothing to a regular file: it stays set.
  return fd;
}

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Hashes bytes [0, size) of fd into prefix_hash; with tail, also reads what
// follows up to the end into it and gives whole_hash over everything. 0 or
// an errno (a file shorter than size is ENODATA).
int HashPrefix(int fd, off_t size, uint64_t& prefix_hash, std::string* tail = nullptr,
               uint64_t* whole_hash = nullptr) {
  std::string buffer(static_cast<std::size_t>(std::min<off_t>(std::max<off_t>(size, 4096), kCopyBlock)), '\0');
  ContentHash hasher;
  off_t at = 0;
  while (at < size) {
    std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - at, static_cast<off_t>(buffer.size())));
    ssize_t n = file_ops::PRead(fd, buffer.data(), want, at);
    if (n < 0) return errno;
    if (n == 0) return ENODATA;
    hasher.Add(buffer.data(), static_cast<std::size_t>(n));
    at += n;
  }
  prefix_hash = hasher.Value();
  if (tail) {
    tail->clear();
    for (;;) {
      ssize_t n = file_ops::PRead(fd, buffer.data(), buffer.size(), at);
      if (n < 0) return errno;
      if (n == 0) break;
      tail->append(buffer.data(), static_cast<std::size_t>(n));
      at += n;
    }
    hasher.Add(tail->data(), tail->size());
    if (whole_hash) *whole_hash = hasher.Value();
  }
  return 0;
}

// Called right after the fstat that gave st.
void FillStamp(const struct stat& st, ReadStamp& stamp) {
  stamp.taken = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified_ns = Nanoseconds(st.st_mtim);
  stamp.changed_ns = Nanoseconds(st.st_ctim);
  stamp.owner = st.st_uid;
  stamp.group = st.st_gid;
  stamp.mode = st.st_mode & 07777;
  // File times come from the kernel's coarse clock: a write within the
  // tick of the last change leaves them as they are. Once that clock has
  // passed the change time, every later write shows.
  timespec clock{};
  clock_gettime(CLOCK_REALTIME_COARSE, &clock);
  stamp.times_tell = Nanoseconds(clock) > stamp.changed_ns;
}

bool SameTimesAndSize(const struct stat& st, const ReadStamp& stamp) {
  return st.st_dev == stamp.device && st.st_ino == stamp.inode && st.st_size == stamp.size &&
         Nanoseconds(st.st_mtim) == stamp.modified_ns && Nanoseconds(st.st_ctim) == stamp.changed_ns;
}

// A lease break is told by the SIGIO the kernel sends the holder, whose
// default would end the program; the program asks F_GETLEASE instead.
void IgnoreLeaseBreakSignal() {
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction old;
  if (sigaction(SIGIO, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGIO, SIG_IGN);
}

}  // namespace

// ---- Content hashes

void ContentHash::Add(const char* p, std::size_t n) {
  if (pending_ > 0) {
    while (pending_ < 8 && n > 0) {
      word_[pending_++] = *p++;
      --n;
    }
    if (pending_ < 8) return;
    Mix(word_);
    pending_ = 0;
  }
  for (; n >= 8; p += 8, n -= 8) Mix(p);
  std::memcpy(word_, p, n);
  pending_ = n;
}

uint64_t ContentHash::Value() const {
  uint64_t h = h_;
  for (std::size_t i = 0; i < pending_; ++i)
    h = (h ^ static_cast<unsigned char>(word_[i])) * kPrime;
  return h;
}

void ContentHash::Mix(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  h_ = (h_ ^ word) * kPrime;
  h_ ^= h_ >> 29;
}

// ---- Owners and permissions

std::string DirectoryPartOf(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return host_path.substr(0, slash + 1);
}

int GiveNewFileOwnership(int fd, const std::string& host_path) {
  std::string dir = DirectoryPartOf(host_path);
  struct stat st;
  if (file_ops::Stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return errno;
  uid_t owner = geteuid() == 0 ? st.st_uid : static_cast<uid_t>(-1);
  if (file_ops::Fchown(fd, owner, st.st_gid) != 0 && errno != EPERM) return errno;
  return 0;
}

namespace {

int KeepOwnership(uid_t owner, gid_t group, mode_t mode, int new_fd) {
  struct stat now;
  if (file_ops::Fstat(new_fd, &now) != 0) return errno;
  // Mostly the new file has them already: its owner and mode are left alone.
  if (now.st_uid == owner && now.st_gid == group && (now.st_mode & 07777) == (mode & 07777))
    return 0;
  if (file_ops::Fchown(new_fd, owner, group) != 0) {
    if (errno != EPERM) return errno;
    // Not allowed to give it away: keep at least the group where we may.
    if (file_ops::Fchown(new_fd, static_cast<uid_t>(-1), group) != 0 && errno != EPERM)
      return errno;
  }
  // After the owner: a change of owner clears the set-id bits.
  if (file_ops::Fchmod(new_fd, mode & 07777) != 0) return errno;
  return 0;
}

}  // namespace

int KeepOwnershipOf(const std::string& old_host, int new_fd) {
  struct stat st;
  if (file_ops::Stat(old_host.c_str(), &st) != 0) return errno;
  return KeepOwnership(st.st_uid, st.st_gid, st.st_mode, new_fd);
}

int KeepOwnershipOf(const ReadStamp& old_file, int new_fd) {
  return KeepOwnership(old_file.owner, old_file.group, old_file.mode, new_fd);
}

int CreateNewFile(const std::string& host_path, mode_t mode) {
  int fd = file_ops::Open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return -1;
  if (int err = GiveNewFileOwnership(fd, host_path)) {
    file_ops::Close(fd);
    file_ops::Unlink(host_path.c_str());
    errno = err;
    return -1;
  }
  return fd;
}

// ---- Copies and renames

CopyFailure CopyIntoNewFile(const std::string& from_host, const std::string& to_host,
                            int& errno_out) {
  errno_out = 0;
  int in = file_ops::OpenAreaFile(from_host.c_str(), O_RDONLY);
  if (in < 0) {
    errno_out = errno == file_ops::kNotRegularErrno ? EACCES : errno;
    return CopyFailure::kSourceOpen;
  }
  // The copy is open to nobody the source is closed to. Its owner becomes
  // the directory's, so the set-id bits are not carried over to it.
  struct stat source;
  if (file_ops::Fstat(in, &source) != 0) {
    errno_out = errno;
    file_ops::Close(in);
    return CopyFailure::kSourceOpen;
  }
  int out = CreateNewFile(to_host, source.st_mode & 0777);
  if (out < 0) {
    errno_out = errno;
    file_ops::Close(in);
    return CopyFailure::kDestinationCreate;
  }
  CopyFailure failure = CopyDescriptor(in, out, errno_out);
  if (failure == CopyFailure::kNone && file_ops::Fsync(out) != 0) {
    errno_out = errno;
    failure = WriteFailure(errno_out);
  }
  if (file_ops::Close(out) != 0 && failure == CopyFailure::kNone) {
    errno_out = errno;
    failure = WriteFailure(errno_out);
  }
  file_ops::Close(in);
  if (failure == CopyFailure::kNone) {
    if (int err = SyncDirectoryOf(to_host)) {
      errno_out = err;
      failure = WriteFailure(err);
    }
  }
  if (failure != CopyFailure::kNone) {
    int saved = errno_out;
    file_ops::Unlink(to_host.c_str());
    errno_out = saved;
  }
  return failure;
}

int RenameNoReplace(const char* from, const char* to) { return file_ops::Rename(from, to, false); }

int SyncDirectoryOf(const std::string& host_path, bool* opened) {
  std::string dir = DirectoryPartOf(host_path);
  int fd = file_ops::Open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (opened) *opened = fd >= 0;
  if (fd < 0) return errno;
  int err = 0;
  // Some file systems cannot sync a directory and need not.
  if (file_ops::Fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  if (file_ops::Close(fd) != 0 && err == 0) err = errno;
  return err;
}

// ---- Temporary files

TempFile::TempFile(TempFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
    other.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() { Discard(); }

int TempFile::Create(const std::string& dir, const char* kind, bool dir_locked) {
  Discard();
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = dir + std::string(kTempPrefix) + kind + "-" + std::to_string(getpid()) +
                       "-" + std::to_string(++serial);
    int fd = file_ops::Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      // A name left by an earlier process with our number.
      if (errno == EEXIST) continue;
      return errno;
    }
    Track(path);
    if (dir_locked) {
      fd_ = fd;
      path_ = path;
      return 0;
    }
    // A sweep or a check elsewhere may hold the new file's lock for an
    // instant, taking it for stale: it lets go at once (having removed it,
    // as the look below tells).
    int locked = file_ops::Flock(fd, LOCK_EX | LOCK_NB);
    for (int waited = 0; locked != 0 && errno == EWOULDBLOCK && waited < kTempLockWaitMs;
         ++waited) {
      PauseMs(1);
      locked = file_ops::Flock(fd, LOCK_EX | LOCK_NB);
    }
    if (locked != 0) {
      int err = errno;
      file_ops::Close(fd);
      file_ops::Unlink(path.c_str());
      Untrack(path);
      return err;
    }
    // A sweep elsewhere may have taken the file for stale in the instant
    // before it was locked; then it has no name any more.
    struct stat held, named;
    int err = file_ops::Fstat(fd, &held) == 0 ? 0 : errno;
    bool still_named = false;
    if (err == 0) {
      if (file_ops::Lstat(path.c_str(), &named) == 0)
        still_named = held.st_nlink > 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev;
      else if (errno != ENOENT)
        err = errno;
    }
    if (err) {
      file_ops::Close(fd);
      file_ops::Unlink(path.c_str());
      Untrack(path);
      return err;
    }
    if (!still_named) {
      file_ops::Close(fd);
      Untrack(path);
      continue;
    }
    fd_ = fd;
    path_ = path;
    return 0;
  }
  return EEXIST;
}

void TempFile::Discard() {
  if (path_.empty()) return;
  file_ops::Unlink(path_.c_str());
  Untrack(path_);
  if (fd_ >= 0) file_ops::Close(fd_);
  fd_ = -1;
  path_.clear();
}

int TempFile::RenameOver(const std::string& to) {
  if (file_ops::Rename(path_.c_str(), to.c_str(), true) != 0) return errno;
  Untrack(path_);
  path_.clear();
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && file_ops::Close(fd) != 0) return errno;
  return 0;
}

bool IsTempName(std::string_view name) { return name.substr(0, kTempPrefix.size()) == kTempPrefix; }

namespace {

// The temporary files in dir whose lock is free, removed, or only put in
// found. The caller holds dir's DirectoryLock.
int LookForStaleTemps(const std::string& dir, int dir_fd, std::vector<std::string>* names_out,
                      std::vector<StaleTemp>* found) {
  std::vector<std::string> own;
  std::vector<std::string>& names = names_out ? *names_out : own;
  int listed = dir_fd >= 0 ? file_ops::ListOpenDirectory(dir_fd, names)
                           : file_ops::ListDirectory(dir.empty() ? "." : dir.c_str(), names);
  if (listed != 0) return errno;
  for (const std::string& name : names) {
    if (!IsTempName(name)) continue;
    std::string path = dir + name;
    if (Tracked(path)) continue;
    int fd = file_ops::Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat held, named;
    if (file_ops::Fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        file_ops::Flock(fd, LOCK_EX | LOCK_NB) == 0 && file_ops::Lstat(path.c_str(), &named) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
      if (found)
        found->push_back({name, held.st_size});
      else
        file_ops::Unlink(path.c_str());
    }
    file_ops::Close(fd);
  }
  if (found) {
    auto by_name = [](const StaleTemp& a, const StaleTemp& b) { return a.name < b.name; };
    std::sort(found->begin(), found->end(), by_name);
  }
  return 0;
}

}  // namespace

int SweepStaleTemps(const std::string& dir, int dir_fd, std::vector<std::string>* names_out) {
  return LookForStaleTemps(dir, dir_fd, names_out, nullptr);
}

bool SweepStaleTempsIfFree(const std::string& dir, std::vector<StaleTemp>* found) {
  std::string with_slash = dir;
  if (!with_slash.empty() && with_slash.back() != '/') with_slash += '/';
  DirectoryLock lock;
  if (!lock.Acquire(with_slash, 0)) return false;
  return LookForStaleTemps(with_slash, lock.fd(), nullptr, found) == 0;
}

void RemoveAllTemps() {
  for (const std::string& temp : g_temps) file_ops::Unlink(temp.c_str());
  g_temps.clear();
}

// ---- The backup

namespace {

// Whether both names exist and are one file; 0 or an errno (a name that
// does not exist is no failure).
int CompareNames(const std::string& a, const std::string& b, bool& same) {
  same = false;
  struct stat sa, sb;
  if (file_ops::Stat(a.c_str(), &sa) != 0) return errno == ENOENT ? 0 : errno;
  if (file_ops::Stat(b.c_str(), &sb) != 0) return errno == ENOENT ? 0 : errno;
  same = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return 0;
}

bool NoLinksHere(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS || err == EXDEV;
}

}  // namespace

namespace {

// The copy path of the backup: the file's bytes and permissions under a
// locked temporary name, forced to disk and renamed over the backup.
BackupFailure CopyBackup(const std::string& file_host, const std::string& backup_host,
                         int& errno_out, CopyFailure& copy_failure) {
  TempFile copy;
  if (int e = copy.Create(DirectoryPartOf(backup_host), "bak")) {
    errno_out = e;
    copy_failure = CopyFailure::kDestinationCreate;
    return BackupFailure::kCopy;
  }
  int in = OpenRegularForReading(file_host);
  if (in < 0) {
    errno_out = errno;
    copy_failure = CopyFailure::kSourceOpen;
    return BackupFailure::kCopy;
  }
  copy_failure = CopyDescriptor(in, copy.fd(), errno_out);
  file_ops::Close(in);
  if (copy_failure != CopyFailure::kNone) return BackupFailure::kCopy;
  if (int e = KeepOwnershipOf(file_host, copy.fd())) {
    errno_out = e;
    copy_failure = CopyFailure::kDestinationCreate;
    return BackupFailure::kCopy;
  }
  if (file_ops::Fsync(copy.fd()) != 0) {
    errno_out = errno;
    copy_failure = WriteFailure(errno_out);
    return BackupFailure::kCopy;
  }
  if (int e = copy.RenameOver(backup_host)) {
    errno_out = e;
    return BackupFailure::kRename;
  }
  return BackupFailure::kNone;
}

}  // namespace

BackupFailure MakeBackup(const std::string& file_host, const std::string& backup_host,
                         int& errno_out, CopyFailure& copy_failure, bool backup_seen_absent) {
  errno_out = 0;
  copy_failure = CopyFailure::kNone;
  struct stat backup_st;
  if (backup_seen_absent || file_ops::Stat(backup_host.c_str(), &backup_st) != 0) {
    if (!backup_seen_absent && errno != ENOENT) {
      errno_out = errno;
      return BackupFailure::kLink;
    }
    // No backup yet: the link can take its name directly (a name that has
    // appeared meanwhile is replaced the usual way).
    if (file_ops::Link(file_host.c_str(), backup_host.c_str()) == 0) return BackupFailure::kNone;
    if (NoLinksHere(errno)) return CopyBackup(file_host, backup_host, errno_out, copy_failure);
    if (errno != EEXIST) {
      errno_out = errno;
      return BackupFailure::kLink;
    }
    if (backup_seen_absent) return MakeBackup(file_host, backup_host, errno_out, copy_failure);
  } else {
    struct stat file_st;
    if (file_ops::Stat(file_host.c_str(), &file_st) != 0) {
      if (errno != ENOENT) {
        errno_out = errno;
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
    link_name = dir + std::string(kTempPrefix) + "link-" + std::to_string(getpid()) + "-" +
                std::to_string(++serial);
    err = file_ops::Link(file_host.c_str(), link_name.c_str()) == 0 ? 0 : errno;
  }
  if (err == 0) {
    Track(link_name);
    if (file_ops::Rename(link_name.c_str(), backup_host.c_str(), true) != 0) {
      errno_out = errno;
      file_ops::Unlink(link_name.c_str());
      Untrack(link_name);
      return BackupFailure::kRename;
    }
    Untrack(link_name);
    return BackupFailure::kNone;
  }
  if (!NoLinksHere(err)) {
    errno_out = err;
    return BackupFailure::kLink;
  }
  return CopyBackup(file_host, backup_host, errno_out, copy_failure);
}

BackupFailure SeparateBackup(const std::string& file_host, const std::string& backup_host,
                             int& errno_out, CopyFailure& copy_failure) {
  errno_out = 0;
  copy_failure = CopyFailure::kNone;
  bool same = false;
  if ((errno_out = CompareNames(file_host, backup_host, same))) return BackupFailure::kLink;
  if (!same) return BackupFailure::kNone;
  return CopyBackup(file_host, backup_host, errno_out, copy_failure);
}

// ---- Symbolic links

bool SameFile(const std::string& a, const std::string& b) {
  bool same = false;
  return CompareNames(a, b, same) == 0 && same;
}

int ResolveRewriteTarget(const std::string& host_path, std::string& target) {
  if (file_ops::ResolveLinks(host_path.c_str(), target) != 0) return errno;
  return 0;
}

// ---- What a rewrite read

int StampOpenFile(int fd, ReadStamp& stamp) {
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) return errno;
  ReadStamp s;
  FillStamp(st, s);
  if (int err = HashPrefix(fd, s.size, s.hash, nullptr)) return err;
  stamp = s;
  return 0;
}

int StampBeforeRead(int fd, ReadStamp& stamp) {
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) return errno;
  ReadStamp s;
  FillStamp(st, s);
  stamp = s;
  return 0;
}

int FinishStamp(int fd, ContentHash read, off_t read_count, ReadStamp& stamp, bool& complete) {
  complete = read_count <= stamp.size;
  if (!complete) return 0;
  std::string buffer;
  for (off_t at = read_count; at < stamp.size;) {
    const off_t left = stamp.size - at;
    if (buffer.empty()) buffer.resize(static_cast<std::size_t>(std::min<off_t>(left, kCopyBlock)));
    std::size_t want =
        static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(buffer.size())));
    ssize_t n = file_ops::PRead(fd, buffer.data(), want, at);
    if (n < 0) return errno;
    if (n == 0) {
      // Cut while we looked.
      complete = false;
      return 0;
    }
    read.Add(buffer.data(), static_cast<std::size_t>(n));
    at += n;
  }
  stamp.hash = read.Value();
  return 0;
}

int CompareWithStamp(int fd, const ReadStamp& stamp, SinceRead& since, std::string& appended,
                     ReadStamp& now) {
  appended.clear();
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) return errno;
  FillStamp(st, now);
  if (stamp.taken && stamp.times_tell && SameTimesAndSize(st, stamp)) {
    now.hash = stamp.hash;
    since = SinceRead::kSame;
    return 0;
  }
  if (!stamp.taken || st.st_dev != stamp.device || st.st_ino != stamp.inode ||
      st.st_size < stamp.size) {
    since = SinceRead::kChanged;
    return HashPrefix(fd, now.size, now.hash, nullptr);
  }
  uint64_t prefix = 0, whole = 0;
  std::string tail;
  int err = HashPrefix(fd, stamp.size, prefix, &tail, &whole);
  if (err == ENODATA) {
    // Cut while we looked.
    since = SinceRead::kChanged;
    return StampOpenFile(fd, now);
  }
  if (err) return err;
  now.size = stamp.size + static_cast<off_t>(tail.size());
  now.hash = whole;
  if (prefix != stamp.hash) {
    since = SinceRead::kChanged;
    return 0;
  }
  since = tail.empty() ? SinceRead::kSame : SinceRead::kAppended;
  appended = std::move(tail);
  return 0;
}

// ---- Writers of a file about to be replaced

namespace {

// How long a rewrite waits for writers to close the old file.
constexpr int kWriterWaitMs = 2000;

}  // namespace

WriterWatch::WriterWatch(WriterWatch&& other) noexcept
    : fd_(other.fd_), leased_(other.leased_), kept_(other.kept_), rounds_(other.rounds_) {
  other.fd_ = -1;
  other.leased_ = false;
  other.kept_ = false;
}

WriterWatch& WriterWatch::operator=(WriterWatch&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    leased_ = other.leased_;
    kept_ = other.kept_;
    rounds_ = other.rounds_;
    other.fd_ = -1;
    other.leased_ = false;
    other.kept_ = false;
  }
  return *this;
}

WriterWatch::~WriterWatch() { Close(); }

namespace {

// Takes a read lease on fd, waiting while writers have the file open; false
// when none can be had (not ours, a file system without leases) or the
// writers stay too long.
bool g_use_leases = true;

bool TakeLease(int fd) {
  if (!g_use_leases) return false;
  IgnoreLeaseBreakSignal();
  for (int waited = 0; waited < kWriterWaitMs; ++waited) {
    if (file_ops::SetLease(fd, F_RDLCK) == 0) return true;
    if (errno != EAGAIN && errno != EBUSY) return false;
    PauseMs(1);
  }
  return false;
}

}  // namespace

void UseWriterLeases(bool use) { g_use_leases = use; }

void PauseMs(int ms) {
  timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void WriterWatch::Keep(int fd) {
  Close();
  fd_ = fd;
  kept_ = fd >= 0;
}

int WriterWatch::Open(const std::string& host_path) {
  if (kept_) {
    kept_ = false;
    struct stat held, named;
    if (file_ops::Fstat(fd_, &held) == 0 && file_ops::Stat(host_path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      leased_ = TakeLease(fd_);
      rounds_ = 0;
      return 0;
    }
  }
  Close();
  fd_ = OpenRegularForReading(host_path);
  if (fd_ < 0) return errno;
  leased_ = TakeLease(fd_);
  rounds_ = 0;
  return 0;
}

bool WriterWatch::Settled() {
  if (fd_ < 0) return true;
  ++rounds_;
  if (leased_) {
    if (file_ops::GetLease(fd_) == F_RDLCK) return true;
    file_ops::SetLease(fd_, F_UNLCK);
    leased_ = TakeLease(fd_);
    return false;
  }
  return rounds_ >= 3;
}

int WriterWatch::Close() {
  if (fd_ < 0) return 0;
  // The close ends the lease too.
  int fd = fd_;
  fd_ = -1;
  leased_ = false;
  kept_ = false;
  return file_ops::Close(fd) != 0 ? errno : 0;
}
