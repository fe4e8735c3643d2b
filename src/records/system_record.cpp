#include "records/system_record.h"

#include "platform/dos/dos_file.h"
#include "records/node_record.h"
#include "records/record_fields.h"

namespace {

// On-disk layout of SFSYSTEM.DAT record 0; these values must not change.
constexpr std::size_t kLineCountOffset = 27;
constexpr std::size_t kSysopNameOffset = 123;
constexpr std::size_t kSysopNameWidth = 31;  // the next field read is at 155
constexpr std::size_t kCapitaliseOffset = 155;
constexpr std::size_t kUploaderLineOffset = 157;

// Record 0 of the system record, or false when the file cannot be opened
// for reading.
bool ReadSystemRecord(uint8_t* record) {
  Text name = SystemDirectory + "SFSYSTEM.DAT";
  // Only read, so a file that can be read is enough, read-only or not.
  RecordFile file;
  if (file.OpenForReading(name.view(), kHostRecordSize)) return false;
  if (DosCode e = file.Read(0, record)) file.Stop(e, "cannot read");
  if (DosCode e = file.Close()) file.Stop(e, "cannot close");
  return true;
}

}  // namespace

uint8_t DescriptionLineCount() {
  uint8_t record[kHostRecordSize];
  return ReadSystemRecord(record) ? record[kLineCountOffset] : 4;
}

Text SysopName() {
  uint8_t record[kHostRecordSize];
  return ReadSystemRecord(record) ? RecordText(record, kSysopNameOffset, kSysopNameWidth)
                                  : Text("Sysop");
}

bool CapitaliseDescriptions() {
  uint8_t record[kHostRecordSize];
  return ReadSystemRecord(record) && record[kCapitaliseOffset] != 0;
}

bool AddUploaderLine() {
  uint8_t record[kHostRecordSize];
  return ReadSystemRecord(record) && record[kUploaderLineOffset] != 0;
}
