#include "describe/archive_search.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "describe/description_entry.h"
#include "describe/unar_search.h"
#include "platform/seam/file_ops.h"

namespace {

// The current entry's data, at most limit bytes; false when it is longer,
// unreadable (damaged, encrypted) or the time runs out.
bool ReadEntryData(struct archive* a, struct archive_entry* entry, const ArchiveSource& source,
                   std::size_t limit, std::string& bytes) {
  if (archive_entry_is_encrypted(entry)) return false;
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > static_cast<la_int64_t>(limit))
    return false;
  bytes.clear();
  char chunk[8192];
  for (;;) {
    la_ssize_t n = archive_read_data(a, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return false;
    bytes.append(chunk, static_cast<std::size_t>(n));
    if (source.PastDeadline()) return false;
  }
}

// Unpacks the current entry to nothing; false when it is damaged or
// encrypted or the time runs out.
bool PassOver(struct archive* a, const ArchiveSource& source) {
  static char chunk[64 * 1024];
  for (;;) {
    la_ssize_t n = archive_read_data(a, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    if (source.PastDeadline()) return false;
  }
}

// The search proper, in this process, on an open regular file.
SearchOutcome SearchOpenArchive(ArchiveSource& source, std::vector<std::string>& lines,
                                const ArchiveSearchLimits& limits) {
  ArchiveReader a = OpenArchiveReader(source, ReaderJob::kDescribe);
  if (!a) return source.CutOff() ? SearchOutcome::kNone : SearchOutcome::kNotReadable;
  // A DESC.SDI seen first is kept until the archive proves to hold no
  // FILE_ID.DIZ: the stream cannot be read again.
  std::string diz, sdi;
  bool diz_seen = false, sdi_seen = false, sdi_read = false, ok = true;
  struct archive_entry* entry = nullptr;
  while (ok && !diz_seen) {
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    ok = (r == ARCHIVE_OK || r == ARCHIVE_WARN) && !source.PastDeadline();
    if (!ok) continue;
    // Some formats leave a plain file's type unset.
    unsigned type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != 0) continue;
    DescriptionKind kind = DescriptionKindOf(archive_entry_pathname(entry));
    if (kind == kFileIdDiz) {
      diz_seen = true;
      ok = ReadEntryData(a.get(), entry, source, limits.max_description_bytes, diz);
    } else if (kind == kDescSdi && !sdi_seen) {
      sdi_seen = true;
      sdi_read = ReadEntryData(a.get(), entry, source, limits.max_description_bytes, sdi);
    } else if (UnpacksToSkip(a.get())) {
      ok = PassOver(a.get(), source);
    }
  }
  if (ok && diz_seen) lines = DescriptionTextLines(diz);
  // A FILE_ID.DIZ with no text in it leaves the word to DESC.SDI.
  if (ok && lines.empty() && sdi_read) lines = DescriptionTextLines(sdi);
  return ok && !lines.empty() ? SearchOutcome::kFound : SearchOutcome::kNone;
}

}  // namespace

SearchOutcome SearchWithLibarchive(int fd, std::vector<std::string>& lines,
                                   const ArchiveSearchLimits& limits,
                                   ReaderClock::time_point deadline) {
  lines.clear();
  auto source = std::make_unique<ArchiveSource>();
  source->deadline = deadline;
  source->fd = fd;
  struct stat st;
  SearchOutcome outcome = SearchOutcome::kNone;
  if (file_ops::Fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    source->size = st.st_size;
    outcome = SearchOpenArchive(*source, lines, limits);
  }
  if (outcome != SearchOutcome::kFound) lines.clear();
  return outcome;
}

bool SearchOpenArchiveFile(int fd, std::vector<std::string>& lines,
                           const ArchiveSearchLimits& limits) {
  const ReaderClock::time_point deadline =
      ReaderClock::now() + std::chrono::milliseconds(limits.max_milliseconds);
  SearchOutcome outcome = SearchWithLibarchive(fd, lines, limits, deadline);
  // What libarchive cannot read, The Unarchiver's tools may (ARJ, ARC, ZOO).
  if (outcome == SearchOutcome::kNotReadable && limits.outside_readers)
    return SearchWithUnar(fd, lines, limits, deadline);
  return outcome == SearchOutcome::kFound;
}

bool SearchArchiveDescription(const std::string& host_path, std::vector<std::string>& lines,
                              const ArchiveSearchLimits& limits) {
  lines.clear();
  // Never blocks on a FIFO or device: only a regular file is searched, and
  // only one reached through no link planted by another user.
  int fd = file_ops::OpenAreaFile(host_path.c_str(), O_RDONLY | O_NOCTTY);
  if (fd < 0) return false;
  bool found = SearchOpenArchiveFile(fd, lines, limits);
  file_ops::Close(fd);
  return found;
}
