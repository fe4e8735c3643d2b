#include "describe/read_through.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "describe/archive_source.h"
#include "describe/unar_search.h"
#include "platform/files/file_ops.h"

namespace {

// The end of a zip's central directory lies within its last 64 KiB and 22
// bytes (the longest comment and the record itself).
constexpr std::size_t kZipTailBytes = 65535 + 22;

// Whether the zip ends in its directory, which a cut-short zip has lost
// even where every entry before the cut is whole.
bool ZipHasDirectoryEnd(const ArchiveSource& source) {
  std::size_t tail = static_cast<std::size_t>(std::min<off_t>(source.size, kZipTailBytes));
  std::string bytes(tail, '\0');
  ssize_t n = file_ops::PRead(source.fd, bytes.data(), tail, source.size - static_cast<off_t>(tail));
  if (n != static_cast<ssize_t>(tail)) return false;
  return bytes.rfind(std::string("PK\x05\x06", 4)) != std::string::npos;
}

constexpr const char kCutShort[] = "cut short: the directory at its end is missing";
constexpr const char kNoWord[] = "unreadable here (libarchive gives no reason)";

bool IsZip(struct archive* a) {
  return (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
}

std::string Message(struct archive* a, const char* otherwise) {
  const char* text = archive_error_string(a);
  return text && *text ? text : otherwise;
}

// What the reader took the file for when it fell back to raw bytes: no
// archive, unless a compression filter found a stream in it.
bool IsBareBytes(struct archive* a) {
  return (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW &&
         archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE;
}

enum class Read { kWhole, kDamaged, kTooMuch, kLate };

// Reads the current entry's data to nothing, counting it against the cap.
Read ReadThrough(struct archive* a, const ArchiveSource& source, uint64_t cap, uint64_t& unpacked) {
  static char chunk[64 * 1024];
  for (;;) {
    la_ssize_t n = archive_read_data(a, chunk, sizeof chunk);
    if (n < 0) return source.PastDeadline() ? Read::kLate : Read::kDamaged;
    if (n == 0) return Read::kWhole;
    unpacked += static_cast<uint64_t>(n);
    if (unpacked > cap) return Read::kTooMuch;
    if (source.PastDeadline()) return Read::kLate;
  }
}

// libarchive's test; handed_on is set instead when libarchive does not
// read the file at all.
ArchiveTestResult TestWithLibarchive(ArchiveSource& source, const ArchiveTestLimits& limits,
                                     bool& handed_on) {
  ArchiveTestResult result;
  result.tested = true;
  handed_on = false;
  auto late = [&](const std::string& entry) {
    result.findings.push_back({kDamagedArchive, entry, TimeLimitDetail(limits.max_milliseconds)});
    return result;
  };
  auto unreadable = [&] {
    result = ArchiveTestResult();
    result.why = "the file cannot be read";
    return result;
  };
  // A zip that has lost the directory at its end is cut short, whatever
  // libarchive stumbles on first.
  auto damaged = [&](struct archive* a, const std::string& entry, const std::string& detail) {
    if (IsZip(a) && !ZipHasDirectoryEnd(source))
      result.findings.push_back({kDamagedArchive, "", kCutShort});
    else
      result.findings.push_back({kDamagedArchive, entry, detail});
    return result;
  };
  ArchiveReader reader = OpenArchiveReader(source, true);
  if (!reader) {
    if (source.read_failed) return unreadable();
    if (source.PastDeadline()) return late("");
    handed_on = true;
    return result;
  }
  struct archive* a = reader.get();
  uint64_t unpacked = 0;
  bool first = true, encrypted = false;
  std::string name;
  for (;;) {
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (source.read_failed) return unreadable();
    if (source.PastDeadline()) return late(name);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      if (first && IsBareBytes(a)) {
        handed_on = true;
        return result;
      }
      if (archive_read_has_encrypted_entries(a) > 0) {
        result.findings.push_back({kEncrypted, name, Message(a, "encrypted")});
        return result;
      }
      return damaged(a, first ? "" : name, Message(a, kNoWord));
    }
    if (first && IsBareBytes(a)) {
      handed_on = true;
      return result;
    }
    first = false;
    const char* path = archive_entry_pathname(entry);
    name = path ? path : "";
    if (archive_entry_is_encrypted(entry)) {
      // Its data cannot be checked without the password; the rest can.
      if (!encrypted) result.findings.push_back({kEncrypted, name, "needs a password"});
      encrypted = true;
      continue;
    }
    switch (ReadThrough(a, source, limits.max_unpacked, unpacked)) {
      case Read::kWhole:
        continue;
      case Read::kTooMuch:
        result.findings.push_back({kDamagedArchive, name, "unpacks past the limit"});
        return result;
      case Read::kLate:
        return late(name);
      case Read::kDamaged:
        if (source.read_failed) return unreadable();
        return damaged(a, name, Message(a, kNoWord));
    }
  }
  if (first && IsBareBytes(a)) {
    handed_on = true;
    return result;
  }
  if (IsZip(a) && !ZipHasDirectoryEnd(source)) return damaged(a, "", kCutShort);
  return result;
}

}  // namespace

ArchiveTestResult TestOpenArchiveFile(int fd, const ArchiveTestLimits& limits, bool outside_readers) {
  ArchiveTestResult result;
  result.tested = true;
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.findings.push_back({kNotAnArchive, "", "not a regular file"});
    return result;
  }
  auto source = std::make_unique<ArchiveSource>();
  source->fd = fd;
  source->size = st.st_size;
  source->deadline = ReaderClock::now() + std::chrono::milliseconds(limits.max_milliseconds);
  bool handed_on = false;
  result = TestWithLibarchive(*source, limits, handed_on);
  if (!handed_on) return result;
  if (outside_readers) return TestWithLsar(fd, limits, source->deadline);
  result = ArchiveTestResult();
  result.why = kNoOutsideReaders;
  return result;
}
