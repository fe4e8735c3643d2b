#include "records/sort_preferences.h"

#include <algorithm>
#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_checks.h"
#include "platform/runtime_stop.h"

namespace {

constexpr const char* kPreferenceFile = "CONFS.DAT";

}  // namespace

namespace {

// The kinds of areas first..first+count-1 into kinds, in one read; a file
// that covers less grows to cover them where reading allows it.
void ReadKinds(int first, int count, PreferenceReading reading, SortKind* kinds) {
  std::fill(kinds, kinds + count, kSortAlpha);
  if (count <= 0) return;
  uint64_t covered = 0;
  {
    // Reading needs only a file that can be read: a read-only CONFS.DAT
    // still gives every kind it holds.
    RecordFile file;
    if (file.OpenForReading(kPreferenceFile, 1)) return;
    const DosCode read = file.ReadRecords(static_cast<uint64_t>(first),
                                          static_cast<uint64_t>(count), kinds, covered);
    if (DosCode e = file.Close()) file.Stop(e, "cannot close");
    // A failed read says nothing of the bytes beyond: none is overwritten.
    if (read || covered == static_cast<uint64_t>(count)) return;
    if (reading == PreferenceReading::kReadOnly) return;
  }
  // The file does not cover these areas yet: it grows as areas are read,
  // unless it may not be written, and then it is left as it is. Only the
  // last byte is written; the bytes before it that the file lacked read
  // as 0, and one set meanwhile by another copy of the program stays.
  RecordFile file;
  if (DosCode e = file.Open(kPreferenceFile, 1)) {
    if (e == dos_error::kAccessDenied) return;
    file.Stop(e, "cannot open");
  }
  const uint8_t zero = 0;
  if (DosCode e = file.Write(static_cast<uint64_t>(first + count - 1), &zero))
    file.Stop(e, "cannot write");
  if (DosCode e = file.Close()) file.Stop(e, "cannot close");
}

}  // namespace

SortKind ReadSortKind(int index) {
  SortKind kind = kSortAlpha;
  ReadKinds(index, 1, PreferenceReading::kGrowToCover, &kind);
  return kind;
}

std::vector<SortKind> ReadSortKinds(int count, PreferenceReading reading) {
  std::vector<SortKind> kinds(static_cast<std::size_t>(count > 0 ? count : 0), kSortAlpha);
  ReadKinds(0, static_cast<int>(kinds.size()), reading, kinds.data());
  return kinds;
}

void WriteSortKind(int index, SortKind kind, int area_count) {
  if (!FileExists(kPreferenceFile)) {
    TextWriter created;
    // Never over a file that exists but cannot be opened for writing.
    if (DosCode e = created.CreateNew(kPreferenceFile)) created.Stop(e, "cannot create");
    std::string zeros(static_cast<std::size_t>(area_count > 0 ? area_count : 0), '\0');
    if (DosCode e = created.WriteBytes(zeros)) created.Stop(e, "cannot write");
    if (DosCode e = created.Close()) created.Stop(e, "cannot close");
  }
  RecordFile file;
  if (DosCode e = file.Open(kPreferenceFile, 1)) file.Stop(e, "cannot open");
  if (DosCode e = file.Write(static_cast<uint64_t>(index), &kind)) file.Stop(e, "cannot write");
  if (DosCode e = file.Close()) file.Stop(e, "cannot close");
}
