// What a rewrite read: the stamp of a file (its identity, size, times and a
// hash of its bytes) taken as it was read, and the comparison that tells,
// before the file is replaced, whether it is the same, was appended to or
// was changed in another way meanwhile.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#ifndef XXH_STATIC_LINKING_ONLY
#define XXH_STATIC_LINKING_ONLY  // the state in place, without an allocation
#endif
#include <xxhash.h>

#include "platform/dos_codes.h"

// XXH3-64 of the bytes (the distribution's xxHash), fed in pieces of any
// size: the same bytes give the same hash however they were cut. At memory
// speed, so a stamp taken as a listing is read costs little beside the read.
class ContentHash {
 public:
  ContentHash();
  void Add(const char* p, std::size_t n);
  // The hash of everything added so far; more may be added after.
  uint64_t Value() const;

 private:
  XXH3_state_t state_;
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
// None or an errno.
Errno StampOpenFile(int fd, ReadStamp& stamp);
// The same in two steps around a read of the file from its start, which
// hashes the bytes as it reads them: StampBeforeRead takes the fstat, and
// FinishStamp gives the stamp the hash of its first stamp.size bytes,
// from `read` (the hash of the first read_count bytes read) and what it
// reads itself of those not read. complete is false when more than
// stamp.size bytes were read: the file grew meanwhile, and the stamp is not
// to be used. None or an errno.
Errno StampBeforeRead(int fd, ReadStamp& stamp);
// The file system's coarse clock, which file times come from, in ns.
int64_t CoarseClockNs();
// StampBeforeRead's stamp from a status the caller took of the file
// (st, taken after the clock read clock_ns), e.g. the one its open took.
void StampFromStatus(const struct stat& st, int64_t clock_ns, ReadStamp& stamp);
Errno FinishStamp(int fd, ContentHash read, off_t read_count, ReadStamp& stamp, bool& complete);
enum class SinceRead { kSame, kAppended, kChanged };
// Compares the open file with the stamp. kAppended: it grew and its first
// stamp.size bytes are unchanged; appended holds the bytes after them.
// kChanged: any other change (another file, shorter, other bytes). now is
// the stamp of the file as compared. None or an errno.
Errno CompareWithStamp(int fd, const ReadStamp& stamp, SinceRead& since, std::string& appended,
                     ReadStamp& now);
