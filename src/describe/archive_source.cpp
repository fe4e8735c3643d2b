#include "describe/archive_source.h"

#include <archive.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/seam/file_ops.h"
#include "services/archive_formats.h"

namespace {

la_ssize_t ReadBlock(struct archive* a, void* data, const void** block) {
  ArchiveSource* s = static_cast<ArchiveSource*>(data);
  if (s->PastDeadline()) {
    archive_set_error(a, ETIMEDOUT, "archive search took too long");
    return -1;
  }
  ssize_t n = file_ops::PRead(s->fd, s->buffer, sizeof s->buffer, s->position);
  if (n < 0) {
    s->read_failed = true;
    archive_set_error(a, errno, "read failed");
    return -1;
  }
  s->position += n;
  *block = s->buffer;
  return n;
}

la_int64_t Seek(struct archive*, void* data, la_int64_t offset, int whence) {
  ArchiveSource* s = static_cast<ArchiveSource*>(data);
  la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position : s->size;
  la_int64_t target = base + offset;
  if (target < 0) return ARCHIVE_FATAL;
  s->position = static_cast<off_t>(target);
  return target;
}

la_int64_t Skip(struct archive*, void* data, la_int64_t request) {
  ArchiveSource* s = static_cast<ArchiveSource*>(data);
  if (request <= 0) return 0;
  la_int64_t room = s->size > s->position ? s->size - s->position : 0;
  la_int64_t step = request < room ? request : room;
  s->position += static_cast<off_t>(step);
  return step;
}

// The decompression filters this libarchive has built in. Those it lacks
// it would hand to an outside program, which a reader never starts; the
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

// libarchive's readers of a format of the table.
void SupportFormat(struct archive* a, LibarchiveFormat format) {
  switch (format) {
    case LibarchiveFormat::kNone:
      return;
    case LibarchiveFormat::kZip:
      archive_read_support_format_zip(a);
      return;
    case LibarchiveFormat::kSevenZip:
      archive_read_support_format_7zip(a);
      return;
    case LibarchiveFormat::kRar:
      archive_read_support_format_rar(a);
      archive_read_support_format_rar5(a);
      return;
    case LibarchiveFormat::kLha:
      archive_read_support_format_lha(a);
      return;
    case LibarchiveFormat::kCab:
      archive_read_support_format_cab(a);
      return;
    case LibarchiveFormat::kIso9660:
      archive_read_support_format_iso9660(a);
      return;
    case LibarchiveFormat::kTar:
      archive_read_support_format_tar(a);
      return;
    case LibarchiveFormat::kCpio:
      archive_read_support_format_cpio(a);
      return;
    case LibarchiveFormat::kAr:
      archive_read_support_format_ar(a);
      return;
    case LibarchiveFormat::kXar:
      archive_read_support_format_xar(a);
      return;
    case LibarchiveFormat::kCompressedStream:
      // Raw takes any bytes at all: the caller tells a stream without a
      // filter (no archive) by its filter.
      archive_read_support_format_raw(a);
      return;
  }
}

// The formats of the table that libarchive reads: for a test every one,
// since a file is read by its bytes whatever its name says; for a
// description those the catalogue finds one in. Formats that read other
// files by name (mtree) or take any bytes as an archive (empty) are in no
// row. Each reader is added once, in the order of the kinds (where two bid
// alike for a file, the first added reads it), raw last.
void SupportFormats(struct archive* a, ReaderJob job) {
  for (int kind = 0; kind <= static_cast<int>(LibarchiveFormat::kCompressedStream); ++kind) {
    bool wanted = false;
    for (const ArchiveFormat& format : kArchiveFormats)
      wanted = wanted || (static_cast<int>(format.libarchive) == kind && format.reader == FormatReader::kLibarchive &&
                          (job == ReaderJob::kTest || format.described));
    if (wanted) SupportFormat(a, static_cast<LibarchiveFormat>(kind));
  }
  for (FilterSupport f : BuiltInFilters()) f(a);
}

}  // namespace

void ArchiveCloser::operator()(struct archive* a) const { archive_read_free(a); }

namespace {

ArchiveReader Opened(ArchiveReader a, ArchiveSource& source, std::string* why) {
  archive_read_set_callback_data(a.get(), &source);
  archive_read_set_read_callback(a.get(), ReadBlock);
  archive_read_set_seek_callback(a.get(), Seek);
  archive_read_set_skip_callback(a.get(), Skip);
  if (archive_read_open1(a.get()) != ARCHIVE_OK) {
    if (why) {
      const char* message = archive_error_string(a.get());
      *why = message ? message : "not an archive";
    }
    a.reset();
  }
  return a;
}

}  // namespace

ArchiveReader OpenArchiveReader(ArchiveSource& source, ReaderJob job, std::string* why) {
  ArchiveReader a(archive_read_new());
  if (!a) return a;
  SupportFormats(a.get(), job);
  return Opened(std::move(a), source, why);
}

ArchiveReader OpenStreamReader(ArchiveSource& source) {
  ArchiveReader a(archive_read_new());
  if (!a) return a;
  for (FilterSupport f : BuiltInFilters()) f(a.get());
  archive_read_support_format_raw(a.get());
  return Opened(std::move(a), source, nullptr);
}

// libarchive 3.6's own skip in a solid 7-Zip stream also loses the
// entries that follow a large one, and a skip it does itself never looks at
// the clock.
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
