#include "records/area_table.h"

#include <string>

#include "platform/dos/dos_file.h"
#include "platform/runtime_stop.h"
#include "records/node_record.h"
#include "records/record_fields.h"

std::vector<FileArea> AreaTable;
std::vector<Text> AreaNameTable;
int16_t LastAreaIndex = -1;

namespace {

// On-disk layout of an SFFAREA.DAT record; these values must not change.
constexpr std::size_t kAreaNameOffset = 2;
constexpr std::size_t kAreaDirectoryOffset = 43;
constexpr std::size_t kAreaCdRomOffset = 167;
constexpr std::size_t kAreaFreeSlotOffset = 169;
// The record holds 40 name characters, but up to 60 are taken as the host does.
constexpr std::size_t kAreaTextWidth = 60;

// SFFAREA.DAT as HoldAreaFile opened it, for the next LoadAreaTable.
RecordFile& HeldAreaFile() {
  static RecordFile held;
  return held;
}

}  // namespace

bool HoldAreaFile() {
  RecordFile& held = HeldAreaFile();
  if (held.is_open()) return true;
  return !held.OpenForReading("SFFAREA.DAT", kHostRecordSize);
}

void ReleaseAreaFile() {
  // The file was only read: a failed close loses nothing.
  if (HeldAreaFile().is_open()) (void)HeldAreaFile().Close();
}

void LoadAreaTable(PreferenceReading preferences) {
  RecordFile fresh;
  RecordFile& file = HeldAreaFile().is_open() ? HeldAreaFile() : fresh;
  if (!file.is_open())
    if (DosCode e = file.OpenForReading("SFFAREA.DAT", kHostRecordSize)) file.Stop(e, "cannot open");
  uint64_t count = 0;
  if (DosCode e = file.RecordCount(count)) file.Stop(e, "cannot read");
  if (count > static_cast<uint64_t>(kMaxAreas))
    file.Stop(dos_error::kOutOfMemory, "too many file areas in");
  // The records in one read; the first is read even from a file too short
  // to hold it, whose read then fails.
  const uint64_t wanted = count == 0 ? 1 : count;
  std::vector<uint8_t> records(static_cast<std::size_t>(wanted) * kHostRecordSize);
  uint64_t got = 0;
  if (DosCode e = file.ReadRecords(0, wanted, records.data(), got)) file.Stop(e, "cannot read");
  if (got < wanted) file.Stop(dos_error::kReadPastEnd, "cannot read");
  const std::vector<SortKind> kinds = ReadSortKinds(static_cast<int>(count), preferences);
  AreaTable.clear();
  AreaNameTable.clear();
  AreaTable.reserve(count);
  AreaNameTable.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* record = records.data() + i * kHostRecordSize;
    Text name = RecordText(record, kAreaNameOffset, kAreaTextWidth);
    if (record[kAreaFreeSlotOffset] != 0) {
      name += " <FREE>";
      name.Truncate(kAreaTextWidth);
    }
    FileArea area;
    area.path = RecordText(record, kAreaDirectoryOffset, kAreaTextWidth);
    area.cd_rom = record[kAreaCdRomOffset];
    area.sort_kind = kinds[static_cast<std::size_t>(i)];
    if (area.cd_rom != 0) area.path = CdRomListDirectory;
    AreaNameTable.push_back(name);
    AreaTable.push_back(area);
  }
  if (DosCode e = file.Close()) file.Stop(e, "cannot close");
  LastAreaIndex = static_cast<int16_t>(count - 1);
}

void FreeAreaTable() {
  AreaTable.clear();
  AreaTable.shrink_to_fit();
  AreaNameTable.clear();
  AreaNameTable.shrink_to_fit();
}

Text ListingFileNameFor(const Text& path, int area_number, bool cd_rom) {
  if (cd_rom) return path + "SFFILES." + Text(std::to_string(area_number));
  return path + "SFFILES.BBS";
}

Text ListingFileName(int index) {
  const FileArea& area = AreaTable[static_cast<std::size_t>(index)];
  return ListingFileNameFor(area.path, index + 1, area.cd_rom != 0);
}
