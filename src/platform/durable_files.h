// Files that must survive: new files created exclusively and forced to disk,
// hidden temporary files that a rewrite fills before it renames them over
// the old name (each held under an flock, its own or its directory's, while
// it lives, so that a stale one is known by its free lock), the backup made
// by a hard link or a copy, the owners and permissions every new or
// rewritten file gets, the way a rewrite follows a symbolic link, and the
// stamp of what a rewrite read.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Owners and permissions

// The rule for a file the program creates: mode 0666 less the umask (as
// file_ops::Open creates it) and the group of its directory; when running
// as root also the directory's owner, so the host, running as its own
// user, can go on writing it. A change of owner the system refuses (EPERM)
// is no failure: the file then stays ours. 0 or an errno.
int GiveNewFileOwnership(int fd, const std::string& host_path);

// The rule for a file that replaces old_host: its permissions, group and,
// where the system lets us, owner. 0 or an errno; a refused change of
// owner or group (EPERM) is no failure.
int KeepOwnershipOf(const std::string& old_host, int new_fd);
struct ReadStamp;
// The same with the owner, group and permissions a stamp took of the file.
int KeepOwnershipOf(const ReadStamp& old_file, int new_fd);

// Creates host_path exclusively (O_CREAT | O_EXCL, never over anything) for
// writing, with the new-file rule (mode, when given, in place of 0666, less
// the umask as well); the descriptor, or -1 with errno set (the file is not
// left behind when its owners cannot be set).
int CreateNewFile(const std::string& host_path, mode_t mode = 0666);

// ---- Copies and renames

enum class CopyFailure { kNone, kSourceOpen, kDestinationCreate, kNoSpace, kRead, kWrite };

// Copies from_host to a new file to_host (created exclusively: O_CREAT |
// O_EXCL, never replaces), in large blocks (copy_file_range, falling back
// to 1 MiB reads and writes), forces it and its directory to disk and gives
// it the new-file rule with the source's permission bits (less the umask;
// never the set-id bits) in place of 0666. The source is a file of an area
// (file_ops::OpenAreaFile): a regular file reached through no link planted
// by another user; anything else is kSourceOpen with EACCES, and is never
// opened in a way that can block. On any failure the partial destination is
// removed (unless the failure was kDestinationCreate) and errno_out holds
// the errno; ENOSPC, EDQUOT and EFBIG are kNoSpace.
CopyFailure CopyIntoNewFile(const std::string& from_host, const std::string& to_host,
                            int& errno_out);

// Renames from to to unless to exists (EEXIST then): renameat2 with
// RENAME_NOREPLACE, or, on a file system without it, a link and an unlink
// (which cannot replace either). 0 or -1 with errno set.
int RenameNoReplace(const char* from, const char* to);

// Forces the directory holding host_path to disk (after a rename or a new
// name in it). 0 or an errno; opened (when given) tells whether the
// directory could be opened at all.
int SyncDirectoryOf(const std::string& host_path, bool* opened = nullptr);

// The directory part of host_path with its slash ("" for a bare name).
std::string DirectoryPartOf(const std::string& host_path);

// ---- Temporary files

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
  // file is gone: the file then needs no lock of its own. 0 or an errno.
  int Create(const std::string& dir, const char* kind, bool dir_locked = false);
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Removes the file (when it still exists) and closes it.
  void Discard();
  // Renames it over to (replacing it) and closes it, which frees its lock;
  // 0 or an errno (when the rename failed it is still a live temporary
  // file; a failed close comes after the rename).
  int RenameOver(const std::string& to);

 private:
  int fd_ = -1;
  std::string path_;
};

// Whether a name in a directory is one a temporary file is given.
bool IsTempName(std::string_view name);

// Removes the temporary files in dir whose lock is free: their writer is
// gone. The caller holds dir's DirectoryLock (a file made under it has no
// lock of its own). A directory that cannot be listed is left alone.
// dir_fd, when not -1, is dir already open (its directory lock's), listed
// instead of opening it again; names, when given, receives every name the
// directory held as it was listed. 0 or an errno.
int SweepStaleTemps(const std::string& dir, int dir_fd = -1,
                    std::vector<std::string>* names = nullptr);

// A temporary file whose writer is gone, by its name in its directory.
struct StaleTemp {
  std::string name;
  off_t size = 0;
  friend bool operator==(const StaleTemp&, const StaleTemp&) = default;
};

// For a command that works in a directory without rewriting there: takes
// dir's DirectoryLock if it is free at this moment (never waiting; one this
// process holds counts as free), sweeps the stale temporary files and lets
// the lock go. A directory another ORVANTO holds, or one that cannot be
// opened, is left alone: false. With found, nothing is removed: found
// receives the stale files, in name order. dir is a host directory, with or
// without its closing slash.
bool SweepStaleTempsIfFree(const std::string& dir, std::vector<StaleTemp>* found = nullptr);

// Removes every live temporary file of this process (before a run-time stop).
void RemoveAllTemps();

// ---- The backup

enum class BackupFailure { kNone, kLink, kCopy, kRename };

// Makes backup_host the file now at file_host in one step: a hard link (or,
// on a file system without links, a copy with the file's permissions,
// forced to disk) under a temporary name beside the backup, renamed over
// it. Where the two names already are one file nothing is done. errno_out
// holds the errno of a failure, and copy_failure, for kCopy, which part of
// the copy failed; the temporary name is never left behind.
// backup_seen_absent: the caller has just seen that there is no backup
// (and holds the directory's lock), so it is not looked for first.
BackupFailure MakeBackup(const std::string& file_host, const std::string& backup_host,
                         int& errno_out, CopyFailure& copy_failure,
                         bool backup_seen_absent = false);
// Where file_host and backup_host are one file (a rewrite was interrupted
// between its two renames), gives the backup a copy of its own, so that
// the file can be appended to without changing its backup.
BackupFailure SeparateBackup(const std::string& file_host, const std::string& backup_host,
                             int& errno_out, CopyFailure& copy_failure);

// True when both names exist and are one file.
bool SameFile(const std::string& a, const std::string& b);

// ---- Symbolic links

// The file a rewrite of host_path replaces: host_path itself, or, when it
// is a symbolic link, the name it leads to (followed link by link), so the
// rewrite happens in the target's directory and the link keeps working. A
// link whose owner is neither the owner of its directory nor the effective
// user is refused with EACCES. 0 or an errno.
int ResolveRewriteTarget(const std::string& host_path, std::string& target);

// ---- What a rewrite read

// FNV-1a over 64-bit words, fed in pieces of any size: the same bytes give
// the same hash however they were cut. Fast, and only ever compared with
// itself.
class ContentHash {
 public:
  void Add(const char* p, std::size_t n);
  // The hash of everything added so far; more may be added after.
  uint64_t Value() const;

 private:
  static constexpr uint64_t kPrime = 1099511628211ull;
  void Mix(const char* p);
  uint64_t h_ = 1469598103934665603ull;
  char word_[8] = {};
  std::size_t pending_ = 0;
};

// A file as it was read: identity, size, times and a hash of its bytes.
struct ReadStamp {
  bool taken = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified_ns = 0, changed_ns = 0;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;    // the permission bits
  uint64_t hash = 0;  // of bytes 0..size-1
  // When the times alone show every later write (the clock had moved on
  // from the last change when the stamp was taken); otherwise a comparison
  // reads the bytes.
  bool times_tell = false;
  friend bool operator==(const ReadStamp&, const ReadStamp&) = default;
};

// The stamp of the open file as it is now (fstat, then its bytes hashed).
// 0 or an errno.
int StampOpenFile(int fd, ReadStamp& stamp);
// The same in two steps around a read of the file from its start, which
// hashes the bytes as it reads them: StampBeforeRead takes the fstat, and
// FinishStamp gives the stamp the hash of its first stamp.size bytes,
// from `read` (the hash of the first read_count bytes read) and what it
// reads itself of those not read. complete is false when more than
// stamp.size bytes were read: the file grew meanwhile, and the stamp is not
// to be used. 0 or an errno.
int StampBeforeRead(int fd, ReadStamp& stamp);
int FinishStamp(int fd, ContentHash read, off_t read_count, ReadStamp& stamp, bool& complete);
enum class SinceRead { kSame, kAppended, kChanged };
// Compares the open file with the stamp. kAppended: it grew and its first
// stamp.size bytes are unchanged; appended holds the bytes after them.
// kChanged: any other change (another file, shorter, other bytes). now is
// the stamp of the file as compared. 0 or an errno.
int CompareWithStamp(int fd, const ReadStamp& stamp, SinceRead& since, std::string& appended,
                     ReadStamp& now);

// ---- Writers of a file about to be replaced

// Watches the old file of a rewrite across its rename, so that whatever a
// writer adds to it until the last writer has closed it can be carried
// over. Where the system grants a read lease (we own the file, or run with
// CAP_LEASE) it is exact: the lease is granted only while nobody has the
// file open for writing and is broken by every new opener. Elsewhere it
// waits a short grace period after the rename.
class WriterWatch {
 public:
  WriterWatch() = default;
  WriterWatch(const WriterWatch&) = delete;
  WriterWatch& operator=(const WriterWatch&) = delete;
  WriterWatch(WriterWatch&& other) noexcept;
  WriterWatch& operator=(WriterWatch&& other) noexcept;
  ~WriterWatch();

  // Opens the file (read only, never blocking) and waits, a bounded time,
  // until no writer has it open. A file kept (Keep) that the name still
  // leads to is used instead of opening it again. 0 or an errno.
  int Open(const std::string& host_path);
  // Takes over fd, a regular file open for reading (the file just read),
  // for the next Open; it is closed when that finds another file at the name.
  void Keep(int fd);
  int fd() const { return fd_; }
  bool exact() const { return leased_; }
  // After the rename, each time the old file has been compared: true once
  // no writer can still add to it unseen (leased and the lease unbroken;
  // without a lease, at the third look). A broken lease is given up, so
  // that the opener goes on, and taken again once every writer has closed
  // the file; without a lease the caller waits kWriterGraceMs before the
  // next look.
  bool Settled();
  // Releases the lease and closes the file; 0 or an errno.
  int Close();

 private:
  int fd_ = -1;
  bool leased_ = false;
  bool kept_ = false;
  int rounds_ = 0;
};

// The grace period after a rename where no lease can be had.
constexpr int kWriterGraceMs = 20;
// Looks, kWriterGraceMs apart, at a file whose last line has no line end
// yet, for a writer still in the middle of it, before it is taken as it is.
constexpr int kLineEndLooks = 5;

// Sleeps ms milliseconds, going on after interruptions.
void PauseMs(int ms);

// Whether WriterWatch asks for leases (on by default). Off, it behaves as
// where the system grants none; for tests and measurements.
void UseWriterLeases(bool use);
