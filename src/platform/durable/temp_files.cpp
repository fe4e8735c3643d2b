#include "platform/durable/temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "platform/durable/directory_lock.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/writer_watch.h"

namespace {

// Temporary names start with a dot, so no DOS directory search shows them.
constexpr std::string_view kTempPrefix = ".orvanto-";
// How long a new temporary file waits for another process's look at its
// lock to end.
constexpr int kTempLockWaitMs = 100;

// Every live temporary file of this process (a batch holds one per area).
std::unordered_set<std::string> g_temps;

bool Tracked(const std::string& path) { return g_temps.count(path) != 0; }

}  // namespace

std::string TempName(const std::string& dir, std::string_view kind, unsigned serial) {
  return dir + std::string(kTempPrefix) + std::string(kind) + "-" + std::to_string(getpid()) +
         "-" + std::to_string(serial);
}

bool IsTempName(std::string_view name) { return name.substr(0, kTempPrefix.size()) == kTempPrefix; }

void TrackTemp(const std::string& path) { g_temps.insert(path); }

void UntrackTemp(const std::string& path) { g_temps.erase(path); }

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), at_(other.at_),
      name_offset_(other.name_offset_) {
  other.fd_ = -1;
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    at_ = other.at_;
    name_offset_ = other.name_offset_;
    other.fd_ = -1;
    other.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() { Discard(); }

Errno TempFile::Create(const std::string& dir, const char* kind, bool dir_locked) {
  return CreateAt(AT_FDCWD, dir, kind, dir_locked, 0666);
}

Errno TempFile::CreateIn(int dir_fd, const std::string& dir, const char* kind, mode_t mode) {
  return CreateAt(dir_fd, dir, kind, false, mode);
}

Errno TempFile::CreateAt(int at, const std::string& dir, const char* kind, bool dir_locked,
                       mode_t mode) {
  Discard();
  static unsigned serial = 0;
  // Path-based, the system calls take the whole path; in a folder, the name.
  const std::size_t name_offset = at == AT_FDCWD ? 0 : dir.size();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = TempName(dir, kind, ++serial);
    const char* name = path.c_str() + name_offset;
    int fd = file_ops::OpenAt(at, name, O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd < 0) {
      // A name left by an earlier process with our number.
      if (errno == EEXIST) continue;
      return LastErrno();
    }
    TrackTemp(path);
    auto forget = [&] {
      file_ops::Close(fd);
      file_ops::UnlinkAt(at, name);
      UntrackTemp(path);
    };
    if (dir_locked) {
      fd_ = fd;
      path_ = path;
      at_ = at;
      name_offset_ = name_offset;
      return {};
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
      forget();
      return Errno(err);
    }
    // A sweep elsewhere may have taken the file for stale in the instant
    // before it was locked; then it has no name any more.
    struct stat held, named;
    int err = file_ops::Fstat(fd, &held) == 0 ? 0 : errno;
    bool still_named = false;
    if (err == 0) {
      if (file_ops::StatAt(at, name, &named) == 0)
        still_named = held.st_nlink > 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev;
      else if (errno != ENOENT)
        err = errno;
    }
    if (err) {
      forget();
      return Errno(err);
    }
    if (!still_named) {
      file_ops::Close(fd);
      UntrackTemp(path);
      continue;
    }
    fd_ = fd;
    path_ = path;
    at_ = at;
    name_offset_ = name_offset;
    return {};
  }
  return Errno(EEXIST);
}

void TempFile::Discard() {
  if (!path_.empty()) {
    file_ops::UnlinkAt(at_, at_name());
    UntrackTemp(path_);
  }
  if (fd_ >= 0) file_ops::Close(fd_);
  fd_ = -1;
  path_.clear();
}

Errno TempFile::RenameOver(const std::string& to) {
  const int renamed = at_ == AT_FDCWD ? file_ops::Rename(path_.c_str(), to.c_str(), true)
                                      : file_ops::RenameAt(at_, at_name(), to.c_str());
  if (renamed != 0) return LastErrno();
  UntrackTemp(path_);
  path_.clear();
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && file_ops::Close(fd) != 0) return LastErrno();
  return {};
}

Errno TempFile::ExchangeWith(const std::string& other) {
  if (file_ops::Exchange(path_.c_str(), other.c_str()) != 0) return LastErrno();
  return {};
}

Errno TempFile::GiveNameTo(const std::string& to) {
  if (path_.empty()) return {};
  struct stat a, b;
  if (file_ops::Lstat(path_.c_str(), &a) != 0) return LastErrno();
  bool same = false;
  if (file_ops::Lstat(to.c_str(), &b) == 0)
    same = a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  else if (errno != ENOENT)
    return LastErrno();
  // rename(2) leaves both names where they are one file already.
  if (same ? file_ops::Unlink(path_.c_str()) != 0
           : file_ops::Rename(path_.c_str(), to.c_str(), true) != 0)
    return LastErrno();
  UntrackTemp(path_);
  path_.clear();
  return {};
}

void TempFile::LeaveName() {
  if (path_.empty()) return;
  UntrackTemp(path_);
  path_.clear();
}

Errno TempFile::Close() {
  if (fd_ < 0) return {};
  const int fd = fd_;
  fd_ = -1;
  return Errno(file_ops::Close(fd) == 0 ? 0 : errno);
}

namespace {

// The temporary files in dir whose lock is free, removed, or only put in
// found. The caller holds dir's DirectoryLock, or kind (when given) names
// a kind whose files each hold a lock of their own. list_fd (when not -1)
// is dir open, listed instead of opening it again; at_fd (when not -1) is
// dir open too, and every step on a name is taken relative to it.
Errno LookForStaleTemps(const std::string& dir, int list_fd, int at_fd, const char* kind,
                      std::vector<std::string>* names_out, std::vector<StaleTemp>* found) {
  std::vector<std::string> own;
  std::vector<std::string>& names = names_out ? *names_out : own;
  int listed = list_fd >= 0 ? file_ops::ListOpenDirectory(list_fd, names)
                            : file_ops::ListDirectory(dir.empty() ? "." : dir.c_str(), names);
  if (listed != 0) return LastErrno();
  const std::string of_kind =
      kind ? std::string(kTempPrefix) + kind + "-" : std::string(kTempPrefix);
  for (const std::string& name : names) {
    if (name.compare(0, of_kind.size(), of_kind) != 0) continue;
    std::string path = dir + name;
    if (Tracked(path)) continue;
    const int at = at_fd >= 0 ? at_fd : AT_FDCWD;
    const char* at_name = at_fd >= 0 ? name.c_str() : path.c_str();
    // One that cannot be looked at is said to a caller that reports, never
    // taken for one being written; one gone meanwhile, or a link (no
    // temporary file of ours), is none.
    auto unknown = [&](int error) {
      if (found && error != ENOENT && error != ELOOP) found->push_back({name, 0, error});
    };
    int fd = file_ops::OpenAt(at, at_name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      unknown(errno);
      continue;
    }
    struct stat held, named;
    if (file_ops::Fstat(fd, &held) != 0) {
      unknown(errno);
    } else if (S_ISREG(held.st_mode) && file_ops::Flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (file_ops::StatAt(at, at_name, &named) != 0) {
        unknown(errno);
      } else if (named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
        if (found)
          found->push_back({name, held.st_size});
        else
          file_ops::UnlinkAt(at, at_name);
      }
    }
    file_ops::Close(fd);
  }
  if (found) {
    auto by_name = [](const StaleTemp& a, const StaleTemp& b) { return a.name < b.name; };
    std::sort(found->begin(), found->end(), by_name);
  }
  return {};
}

}  // namespace

Errno SweepStaleTemps(const std::string& dir, int dir_fd, std::vector<std::string>* names_out) {
  return LookForStaleTemps(dir, dir_fd, -1, nullptr, names_out, nullptr);
}

Errno SweepStaleTempsOfKind(const std::string& dir, const char* kind, int dir_fd) {
  return LookForStaleTemps(dir, dir_fd, dir_fd, kind, nullptr, nullptr);
}

bool SweepStaleTempsIfFree(const std::string& dir, std::vector<StaleTemp>* found, int* error) {
  std::string with_slash = dir;
  if (!with_slash.empty() && with_slash.back() != '/') with_slash += '/';
  if (error) *error = 0;
  DirectoryLock lock;
  if (!lock.Acquire(with_slash, 0)) {
    // Held by another ORVANTO, or on a file system without locks: nothing
    // can be told stale there. Any other errno is the directory's own.
    if (error && errno != EWOULDBLOCK && errno != ENOLCK) *error = errno;
    return false;
  }
  const Errno e = LookForStaleTemps(with_slash, lock.fd(), -1, nullptr, nullptr, found);
  if (error) *error = e.value;
  return !e;
}

void RemoveAllTemps() {
  for (const std::string& temp : g_temps) file_ops::Unlink(temp.c_str());
  g_temps.clear();
}
