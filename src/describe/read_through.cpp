#include "describe/read_through.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "describe/archive_source.h"
#include "describe/gzip_stream.h"
#include "describe/unar_search.h"
#include "describe/zip_directory.h"
#include "platform/seam/file_ops.h"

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
constexpr const char kTooMuchDetail[] = "unpacks past the limit";
constexpr const char kFalselyEncrypted[] = "broken local header: it says encrypted, the directory does not";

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

// The decompression filters libarchive reads the file through: whether
// the outermost is gzip, and whether there is any other.
struct StreamFilters {
  bool gzip_outside = false;
  bool others = false;
};
StreamFilters FiltersOf(struct archive* a) {
  StreamFilters filters;
  // The last filter is the file itself; the one before it reads the file.
  const int count = archive_filter_count(a);
  for (int i = count - 2; i >= 0; --i) {
    const int code = archive_filter_code(a, i);
    if (code == ARCHIVE_FILTER_NONE) continue;
    if (i == count - 2 && code == ARCHIVE_FILTER_GZIP) filters.gzip_outside = true;
    else filters.others = true;
  }
  return filters;
}

bool IsRaw(struct archive* a) {
  return (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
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

// A compressed stream can go on past the format's own end (a tar ends at
// its zero blocks), and libarchive checks no gzip member's CRC: the stream
// under the archive is read again to its end, gzip's members with their
// checks, what other filters make through libarchive's raw reader (their
// own checks are libarchive's). A raw stream has been read whole already,
// unless it is gzip's alone.
StreamCheck StreamToItsEnd(struct archive* a, const ArchiveSource& source, uint64_t cap) {
  const StreamFilters filters = FiltersOf(a);
  if (filters.gzip_outside) {
    StreamCheck check = CheckGzipMembers(source.fd, cap, source.deadline);
    if (check.verdict != StreamVerdict::kWhole) return check;
  }
  if (!filters.others || IsRaw(a)) return {};
  auto stream = std::make_unique<ArchiveSource>();
  stream->fd = source.fd;
  stream->size = source.size;
  stream->deadline = source.deadline;
  auto cut_off = [&](const char* otherwise, struct archive* reader) -> StreamCheck {
    if (stream->read_failed) return {StreamVerdict::kUnreadable, ""};
    if (stream->PastDeadline()) return {StreamVerdict::kLate, ""};
    return {StreamVerdict::kDamaged, reader ? Message(reader, otherwise) : otherwise};
  };
  ArchiveReader drain = OpenStreamReader(*stream);
  if (!drain) return cut_off(kNoWord, nullptr);
  struct archive_entry* whole = nullptr;
  const int r = archive_read_next_header(drain.get(), &whole);
  if (r == ARCHIVE_EOF) return {};
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return cut_off(kNoWord, drain.get());
  uint64_t unpacked = 0;
  switch (ReadThrough(drain.get(), *stream, cap, unpacked)) {
    case Read::kWhole:
      return {};
    case Read::kTooMuch:
      return {StreamVerdict::kTooMuch, ""};
    case Read::kLate:
      return {StreamVerdict::kLate, ""};
    case Read::kDamaged:
      return cut_off(kNoWord, drain.get());
  }
  return {};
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
  ArchiveReader reader = OpenArchiveReader(source, ReaderJob::kTest);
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
  std::optional<std::vector<std::string>> falsely_encrypted;  // a ZIP's, read when needed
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
      // Only a directory that is itself encrypted (7-Zip's, RAR's) keeps
      // the first header from being read; a ZIP's names are in the clear,
      // and a header that fails after others were read is damage.
      if (first && !IsZip(a) && archive_read_has_encrypted_entries(a) > 0) {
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
      // libarchive goes by the local header alone; one that claims an
      // encryption the directory does not know of is broken.
      if (IsZip(a)) {
        if (!falsely_encrypted) falsely_encrypted = ZipEntriesFalselyEncrypted(source.fd, source.size);
        const std::vector<std::string>& broken = *falsely_encrypted;
        if (!broken.empty()) {
          const bool this_one = std::find(broken.begin(), broken.end(), name) != broken.end();
          result.findings.push_back({kDamagedArchive, this_one ? name : broken.front(), kFalselyEncrypted});
          return result;
        }
      }
      // Its data cannot be checked without the password; the rest can.
      if (!encrypted) result.findings.push_back({kEncrypted, name, "needs a password"});
      encrypted = true;
      continue;
    }
    // A gzip stream alone is read once, by the gzip check below.
    if (IsRaw(a) && FiltersOf(a).gzip_outside && !FiltersOf(a).others) continue;
    switch (ReadThrough(a, source, limits.max_unpacked, unpacked)) {
      case Read::kWhole:
        continue;
      case Read::kTooMuch:
        result.findings.push_back({kDamagedArchive, name, kTooMuchDetail});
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
  switch (const StreamCheck check = StreamToItsEnd(a, source, limits.max_unpacked); check.verdict) {
    case StreamVerdict::kWhole:
      return result;
    case StreamVerdict::kDamaged:
      result.findings.push_back({kDamagedArchive, "", check.detail});
      return result;
    case StreamVerdict::kTooMuch:
      result.findings.push_back({kDamagedArchive, "", kTooMuchDetail});
      return result;
    case StreamVerdict::kLate:
      return late("");
    case StreamVerdict::kUnreadable:
      return unreadable();
  }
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
