// libarchive over an open regular file, as both jobs of the archive reader
// (the description search and the test) read it: positioned reads through
// the file seam, cut off at a deadline, the formats a board's uploads come
// in (the table of formats), and only the decompression filters
// libarchive has built in.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

struct archive;

using ReaderClock = std::chrono::steady_clock;

// The file as libarchive sees it.
struct ArchiveSource {
  static constexpr std::size_t kReadBlock = 64 * 1024;
  int fd = -1;
  off_t position = 0;
  off_t size = 0;
  ReaderClock::time_point deadline;
  bool read_failed = false;  // a read of the file failed: what libarchive says next is no verdict on it
  char buffer[kReadBlock];

  bool PastDeadline() const { return ReaderClock::now() > deadline; }
  // Whether a failure was the file's or the clock's, not the archive's.
  bool CutOff() const { return read_failed || PastDeadline(); }
};

struct ArchiveCloser {
  void operator()(struct archive* a) const;
};
using ArchiveReader = std::unique_ptr<struct archive, ArchiveCloser>;

// What the reader is opened for: a description, or an archive's test.
enum class ReaderJob { kDescribe, kTest };

// Opens libarchive on the source (its fd, size and deadline set) with the
// formats of the table of formats that the job reads (archive_formats.h):
// for a test also a compressed stream that holds no archive (a plain .GZ),
// as one entry. Null when libarchive does not take the file for an archive,
// with its message in *why.
ArchiveReader OpenArchiveReader(ArchiveSource& source, ReaderJob job, std::string* why = nullptr);

// Opens libarchive on the source with its decompression filters and no
// format but raw: the whole decompressed stream under an archive, as one
// entry. Null when it cannot.
ArchiveReader OpenStreamReader(ArchiveSource& source);

// Whether the format of an open reader can only pass over an entry by
// unpacking it (a compressed stream, a solid archive).
bool UnpacksToSkip(struct archive* a);
