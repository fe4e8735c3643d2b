#include "platform/durable/read_stamp.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/seam/file_ops.h"

// The update that picks the processor's widest vector unit at run time, as
// the content hash does.
#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>
#define ORVANTO_STAMP_UPDATE XXH3_64bits_update_dispatch
#else
#define ORVANTO_STAMP_UPDATE XXH3_64bits_update
#endif

namespace {

// The most a stamp reads of a file at a time.
constexpr std::size_t kHashBlock = 1 << 20;

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Hashes bytes [0, size) of fd into prefix_hash; with tail, also reads what
// follows up to the end into it and gives whole_hash over everything. None or
// an errno (a file shorter than size is ENODATA).
Errno HashPrefix(int fd, off_t size, uint64_t& prefix_hash, std::string* tail = nullptr,
               uint64_t* whole_hash = nullptr) {
  std::string buffer(static_cast<std::size_t>(std::min<off_t>(std::max<off_t>(size, 4096), kHashBlock)), '\0');
  ContentHash hasher;
  off_t at = 0;
  while (at < size) {
    std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - at, static_cast<off_t>(buffer.size())));
    ssize_t n = file_ops::PRead(fd, buffer.data(), want, at);
    if (n < 0) return LastErrno();
    if (n == 0) return Errno(ENODATA);
    hasher.Add(buffer.data(), static_cast<std::size_t>(n));
    at += n;
  }
  prefix_hash = hasher.Value();
  if (tail) {
    tail->clear();
    for (;;) {
      ssize_t n = file_ops::PRead(fd, buffer.data(), buffer.size(), at);
      if (n < 0) return LastErrno();
      if (n == 0) break;
      tail->append(buffer.data(), static_cast<std::size_t>(n));
      at += n;
    }
    hasher.Add(tail->data(), tail->size());
    if (whole_hash) *whole_hash = hasher.Value();
  }
  return {};
}

// clock_ns: the coarse clock read before the fstat that gave st.
void FillStamp(const struct stat& st, int64_t clock_ns, ReadStamp& stamp) {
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
  // passed the change time, every later write shows; a clock read before
  // the status was taken can only say so later than the truth.
  stamp.times_tell = clock_ns > stamp.changed_ns;
}

bool SameTimesAndSize(const struct stat& st, const ReadStamp& stamp) {
  return st.st_dev == stamp.device && st.st_ino == stamp.inode && st.st_size == stamp.size &&
         Nanoseconds(st.st_mtim) == stamp.modified_ns && Nanoseconds(st.st_ctim) == stamp.changed_ns;
}

}  // namespace

int64_t CoarseClockNs() {
  timespec clock{};
  clock_gettime(CLOCK_REALTIME_COARSE, &clock);
  return Nanoseconds(clock);
}

void StampFromStatus(const struct stat& st, int64_t clock_ns, ReadStamp& stamp) {
  ReadStamp s;
  FillStamp(st, clock_ns, s);
  stamp = s;
}

// ---- Content hashes

ContentHash::ContentHash() { XXH3_64bits_reset(&state_); }

void ContentHash::Add(const char* p, std::size_t n) { ORVANTO_STAMP_UPDATE(&state_, p, n); }

uint64_t ContentHash::Value() const { return XXH3_64bits_digest(&state_); }

// ---- Stamps

Errno StampOpenFile(int fd, ReadStamp& stamp) {
  struct stat st;
  const int64_t clock = CoarseClockNs();
  if (file_ops::Fstat(fd, &st) != 0) return LastErrno();
  ReadStamp s;
  FillStamp(st, clock, s);
  if (Errno err = HashPrefix(fd, s.size, s.hash, nullptr)) return err;
  stamp = s;
  return {};
}

Errno StampBeforeRead(int fd, ReadStamp& stamp) {
  struct stat st;
  const int64_t clock = CoarseClockNs();
  if (file_ops::Fstat(fd, &st) != 0) return LastErrno();
  StampFromStatus(st, clock, stamp);
  return {};
}

Errno FinishStamp(int fd, ContentHash read, off_t read_count, ReadStamp& stamp, bool& complete) {
  complete = read_count <= stamp.size;
  if (!complete) return {};
  std::string buffer;
  for (off_t at = read_count; at < stamp.size;) {
    const off_t left = stamp.size - at;
    if (buffer.empty()) buffer.resize(static_cast<std::size_t>(std::min<off_t>(left, kHashBlock)));
    std::size_t want =
        static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(buffer.size())));
    ssize_t n = file_ops::PRead(fd, buffer.data(), want, at);
    if (n < 0) return LastErrno();
    if (n == 0) {
      // Cut while we looked.
      complete = false;
      return {};
    }
    read.Add(buffer.data(), static_cast<std::size_t>(n));
    at += n;
  }
  stamp.hash = read.Value();
  return {};
}

Errno CompareWithStamp(int fd, const ReadStamp& stamp, SinceRead& since, std::string& appended,
                     ReadStamp& now) {
  appended.clear();
  struct stat st;
  const int64_t clock = CoarseClockNs();
  if (file_ops::Fstat(fd, &st) != 0) return LastErrno();
  FillStamp(st, clock, now);
  if (stamp.taken && stamp.times_tell && SameTimesAndSize(st, stamp)) {
    now.hash = stamp.hash;
    since = SinceRead::kSame;
    return {};
  }
  if (!stamp.taken || st.st_dev != stamp.device || st.st_ino != stamp.inode ||
      st.st_size < stamp.size) {
    since = SinceRead::kChanged;
    return HashPrefix(fd, now.size, now.hash, nullptr);
  }
  uint64_t prefix = 0, whole = 0;
  std::string tail;
  Errno err = HashPrefix(fd, stamp.size, prefix, &tail, &whole);
  if (err == Errno(ENODATA)) {
    // Cut while we looked.
    since = SinceRead::kChanged;
    return StampOpenFile(fd, now);
  }
  if (err) return err;
  now.size = stamp.size + static_cast<off_t>(tail.size());
  now.hash = whole;
  if (prefix != stamp.hash) {
    since = SinceRead::kChanged;
    return {};
  }
  since = tail.empty() ? SinceRead::kSame : SinceRead::kAppended;
  appended = std::move(tail);
  return {};
}
