#include "describe/archive_search.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/files/dos_name.h"
#include "platform/files/file_ops.h"
#include "platform/sanitizer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr rlim_t kSearchMemory = 768u << 20;

// The data size the kernel holds against RLIMIT_DATA (VmData in
// /proc/self/status), in bytes; false when it cannot be read. The kernel's
// own account, not a file of the program: read without the fault seam.
bool DataSizeNow(rlim_t& bytes) {
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  std::size_t used = 0;
  ssize_t n;
  while (used < sizeof text - 1 && (n = read(fd, text + used, sizeof text - 1 - used)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  text[used] = '\0';
  const char* field = std::strstr(text, "\nVmData:");
  if (!field) return false;
  char* end = nullptr;
  unsigned long long kib = std::strtoull(field + 8, &end, 10);
  if (end == field + 8) return false;
  bytes = static_cast<rlim_t>(kib) * 1024;
  return true;
}

constexpr std::size_t kReadBlock = 64 * 1024;

enum DescriptionKind { kFileIdDiz, kDescSdi, kNotADescription };

// An entry at the top level carries no directory part, so the whole name
// must match; tar may write "./" in front, DOS archivers backslashes.
DescriptionKind KindOf(const char* pathname) {
  if (!pathname) return kNotADescription;
  std::string_view name(pathname);
  for (;;) {
    if (name.substr(0, 2) == "./" || name.substr(0, 2) == ".\\") name.remove_prefix(2);
    else if (!name.empty() && (name[0] == '/' || name[0] == '\\')) name.remove_prefix(1);
    else break;
  }
  if (SameNameIgnoringCase(name, "FILE_ID.DIZ")) return kFileIdDiz;
  if (SameNameIgnoringCase(name, "DESC.SDI")) return kDescSdi;
  return kNotADescription;
}

// The file as libarchive sees it: positioned reads through the program's
// file seam, cut off once the deadline has passed.
struct Source {
  int fd = -1;
  off_t position = 0;
  off_t size = 0;
  Clock::time_point deadline;
  char buffer[kReadBlock];
};

la_ssize_t ReadBlock(struct archive* a, void* data, const void** block) {
  Source* s = static_cast<Source*>(data);
  if (Clock::now() > s->deadline) {
    archive_set_error(a, ETIMEDOUT, "archive search took too long");
    return -1;
  }
  ssize_t n = file_ops::PRead(s->fd, s->buffer, sizeof s->buffer, s->position);
  if (n < 0) {
    archive_set_error(a, errno, "read failed");
    return -1;
  }
  s->position += n;
  *block = s->buffer;
  return n;
}

la_int64_t Seek(struct archive*, void* data, la_int64_t offset, int whence) {
  Source* s = static_cast<Source*>(data);
  la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position : s->size;
  la_int64_t target = base + offset;
  if (target < 0) return ARCHIVE_FATAL;
  s->position = static_cast<off_t>(target);
  return target;
}

la_int64_t Skip(struct archive*, void* data, la_int64_t request) {
  Source* s = static_cast<Source*>(data);
  if (request <= 0) return 0;
  la_int64_t room = s->size > s->position ? s->size - s->position : 0;
  la_int64_t step = request < room ? request : room;
  s->position += static_cast<off_t>(step);
  return step;
}

// The decompression filters this libarchive has built in. Those it lacks
// it would hand to an outside program, which a search never starts; the
// answer is probed once on a throwaway reader.
using FilterSupport = int (*)(struct archive*);
const std::vector<FilterSupport>& BuiltInFilters() {
  static const std::vector<FilterSupport> filters = [] {
    const FilterSupport candidates[] = {
        archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
        archive_read_support_filter_xz,   archive_read_support_filter_lzma,
        archive_read_support_filter_lzip, archive_read_support_filter_zstd,
        archive_read_support_filter_lz4,  archive_read_support_filter_compress};
    std::vector<FilterSupport> found;
    for (FilterSupport f : candidates) {
      struct archive* probe = archive_read_new();
      if (!probe) break;
      if (f(probe) == ARCHIVE_OK) found.push_back(f);
      archive_read_free(probe);
    }
    return found;
  }();
  return filters;
}

// The archive formats a board's uploads come in. Formats that read other
// files by name (mtree) or take any bytes at all (raw, empty) are left out.
void SupportFormats(struct archive* a) {
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_ar(a);
  archive_read_support_format_xar(a);
  for (FilterSupport f : BuiltInFilters()) f(a);
}

struct ArchiveCloser {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

// The current entry's data, at most limit bytes; false when it is longer,
// unreadable (damaged, encrypted) or the time runs out.
bool ReadEntryData(struct archive* a, struct archive_entry* entry, const Source& source,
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
    if (Clock::now() > source.deadline) return false;
  }
}

// Where an entry can only be passed over by unpacking it (a compressed
// stream, a solid archive), the search unpacks it itself, so that it sees
// the clock between blocks; libarchive 3.6's own skip in a solid 7-Zip
// stream also loses the entries that follow a large one.
bool UnpacksToSkip(struct archive* a) {
  if (archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE) return true;
  switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_7ZIP:
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
    case ARCHIVE_FORMAT_CAB:
      return true;
    default:
      return false;
  }
}

// Unpacks the current entry to nothing; false when it is damaged or
// encrypted or the time runs out.
bool PassOver(struct archive* a, const Source& source) {
  static char chunk[64 * 1024];
  for (;;) {
    la_ssize_t n = archive_read_data(a, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    if (Clock::now() > source.deadline) return false;
  }
}

// The search proper, in this process, on an open regular file.
bool SearchOpenArchive(Source& source, std::vector<std::string>& lines,
                       const ArchiveSearchLimits& limits) {
  std::unique_ptr<struct archive, ArchiveCloser> a(archive_read_new());
  if (!a) return false;
  SupportFormats(a.get());
  archive_read_set_callback_data(a.get(), &source);
  archive_read_set_read_callback(a.get(), ReadBlock);
  archive_read_set_seek_callback(a.get(), Seek);
  archive_read_set_skip_callback(a.get(), Skip);
  if (archive_read_open1(a.get()) != ARCHIVE_OK) return false;
  // A DESC.SDI seen first is kept until the archive proves to hold no
  // FILE_ID.DIZ: the stream cannot be read again.
  std::string diz, sdi;
  bool diz_seen = false, sdi_seen = false, sdi_read = false, ok = true;
  struct archive_entry* entry = nullptr;
  while (ok && !diz_seen) {
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    ok = (r == ARCHIVE_OK || r == ARCHIVE_WARN) && Clock::now() <= source.deadline;
    if (!ok) continue;
    // Some formats leave a plain file's type unset.
    unsigned type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != 0) continue;
    DescriptionKind kind = KindOf(archive_entry_pathname(entry));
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
  return ok && !lines.empty();
}

}  // namespace

bool SearchOpenArchiveFile(int fd, std::vector<std::string>& lines,
                           const ArchiveSearchLimits& limits) {
  lines.clear();
  auto source = std::make_unique<Source>();
  source->deadline = Clock::now() + std::chrono::milliseconds(limits.max_milliseconds);
  source->fd = fd;
  struct stat st;
  bool found = false;
  if (file_ops::Fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    source->size = st.st_size;
    found = SearchOpenArchive(*source, lines, limits);
  }
  if (!found) lines.clear();
  return found;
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

void LimitSearchMemory() {
  rlim_t most = kSearchMemory;
  if (kBuiltWithSanitizer) {
    rlim_t held = 0;
    if (!DataSizeNow(held)) return;  // no bound rather than one that fails every mapping
    most += held;
  }
  struct rlimit memory = {most, most};
  setrlimit(RLIMIT_DATA, &memory);
}
