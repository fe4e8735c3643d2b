#include "records/sort_preferences.h"

#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/file_checks.h"
#include "platform/terminal/runtime_stop.h"

namespace {

constexpr const char* kPreferenceFile = "CONFS.DAT";

}  // namespace

SortKind ReadSortKind(int index) {
  uint8_t kind = 0;
  {
    // Reading needs only a file that can be read: a read-only CONFS.DAT
    // still gives every kind it holds.
    RecordFile file;
    if (file.OpenForReading(kPreferenceFile, 1)) return kSortAlpha;
    bool covered = !file.Read(static_cast<uint64_t>(index), &kind);
    if (DosCode e = file.Close()) file.Stop(e, "cannot close");
    if (covered) return kind;
  }
  // The file does not cover this area yet: it grows as areas are read,
  // unless it may not be written, and then it is left as it is.
  RecordFile file;
  if (DosCode e = file.Open(kPreferenceFile, 1)) {
    if (e == dos_error::kAccessDenied) return kSortAlpha;
    file.Stop(e, "cannot open");
  }
  kind = 0;
  if (DosCode e = file.Write(static_cast<uint64_t>(index), &kind)) file.Stop(e, "cannot write");
  if (DosCode e = file.Close()) file.Stop(e, "cannot close");
  return kind;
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
