#include "records/node_record.h"

#include <cstdint>

#include "platform/dos/dos_file.h"
#include "records/record_fields.h"

Text SystemDirectory;
Text CdRomListDirectory;

namespace {

// On-disk layout of sfnode.dat record 0; these values must not change.
constexpr std::size_t kSystemDirectoryOffset = 18;
constexpr std::size_t kCdRomListDirectoryOffset = 47;
// The field at 18 ends where the one at 47 begins.
constexpr std::size_t kNodeDirectoryWidth = 28;

}  // namespace

void ReadNodeRecord() {
  RecordFile file;
  if (DosCode e = file.OpenForReading("sfnode.dat", kHostRecordSize)) file.Stop(e, "cannot open");
  uint8_t record[kHostRecordSize];
  if (DosCode e = file.Read(0, record)) file.Stop(e, "cannot read");
  CdRomListDirectory = RecordText(record, kCdRomListDirectoryOffset, kNodeDirectoryWidth);
  SystemDirectory = RecordText(record, kSystemDirectoryOffset, kNodeDirectoryWidth);
  if (DosCode e = file.Close()) file.Stop(e, "cannot close");
}
