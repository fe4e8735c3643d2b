// An archive read through whole, with its checksums, by the archive reader
// program, under a time limit and a cap on the bytes it may unpack; nothing
// is written to disk. What it finds takes the form of the check's findings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char kDamagedArchive[] = "damaged-archive";
inline constexpr const char kEncrypted[] = "encrypted";  // reported, not damage
inline constexpr const char kNotAnArchive[] = "not-an-archive";

// Why a file libarchive does not read was not tested: The Unarchiver's
// tools, which might, are not installed.
inline constexpr const char kNoOutsideReaders[] = "lsar and unar are not installed";

struct ArchiveFinding {
  std::string kind;    // one of the three above
  std::string entry;   // the entry it concerns; "" for the archive as a whole
  std::string detail;  // the reader's word for it
  bool operator==(const ArchiveFinding&) const = default;
};

struct ArchiveTestLimits {
  uint64_t max_unpacked = 0;   // bytes, over all entries
  long max_milliseconds = 60000;
};

// The cap on what an archive of that size may unpack: 100 MiB plus 200
// times its size, and never more than 4 GiB.
uint64_t UnpackCapFor(uint64_t archive_size);

struct ArchiveTestResult {
  // false: the archive was not tested (the reader is missing or failed,
  // or reads nothing of this format); `why` says so.
  bool tested = false;
  std::vector<ArchiveFinding> findings;  // none: a good archive
  std::string why;
};

// Tests the archive at host_path (opened as an area's file: a FIFO or any
// other file that is not a regular one is refused at once, as not an
// archive). A run past the time limit is damage ("took longer than ...").
ArchiveTestResult TestArchive(const std::string& host_path, const ArchiveTestLimits& limits);

// The result as the reader sends it, and read back; false for a message
// out of form.
std::string TestMessage(const ArchiveTestResult& result);
bool ParseTestMessage(const std::string& message, ArchiveTestResult& result);

// The detail of a test that ran out of its time.
std::string TimeLimitDetail(long max_milliseconds);
