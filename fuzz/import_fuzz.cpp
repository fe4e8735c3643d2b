// Fuzz target for the readers of listings from elsewhere: the choice of
// encoding and dialect, the records read in each dialect, and the short
// names given to the names they hold. The first input byte chooses the
// dialect and encoding the rest is read in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "intake/dialect_detection.h"
#include "intake/import_records.h"
#include "intake/short_names.h"
#include "intake/source_lines.h"
#include "intake/text_encoding.h"
#include "listing/entry_line.h"
#include "platform/dos/dos_name.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

bool HoldsControl(std::string_view text, bool separator_allowed) {
  for (unsigned char c : text)
    if (IsControlByte(c) && !(separator_allowed && c == kDescriptionSeparator)) return true;
  return false;
}

void CheckRecords(const std::vector<ImportRecord>& records, ImportDialect dialect) {
  int line = 0;
  for (const ImportRecord& record : records) {
    Check(!record.name.empty(), "a record has a name");
    Check(!HoldsControl(record.name, false), "no control byte in a name");
    Check(record.line > line, "records in the file's order");
    line = record.line;
    Check(record.converted >= 0 && record.dropped >= 0, "counts");
    for (const std::string& text : record.description) {
      Check(!HoldsControl(text, false), "no control byte in a description");
      Check(text.empty() || (text.front() != ' ' && text.back() != ' '), "blanks cut");
    }
    if (!record.description.empty())
      Check(!record.description.front().empty() && !record.description.back().empty(),
            "no empty line at either end");
    if (record.date)
      Check(record.date->month >= 1 && record.date->month <= 12 && record.date->day >= 1 &&
                record.date->day <= 31,
            "a date of the calendar");
    if (dialect == ImportDialect::kSffilesBbs) {
      Check(!HoldsControl(record.entry_line, true), "no control byte in an entry line");
      Check(IsEntryLine(record.entry_line) || record.dropped > 0, "an entry line stays one");
    } else {
      Check(record.entry_line.empty(), "entry lines only from the host's listing");
    }
  }
}

void CheckShortNames(const std::vector<ImportRecord>& records) {
  TakenNames taken;
  std::set<std::string> upper;
  for (const ImportRecord& record : records) {
    taken.Add(record.name);
    upper.insert(UpperDosName(record.name));
  }
  for (const ImportRecord& record : records) {
    if (!IsLongName(record.name)) continue;
    std::optional<std::string> short_name = ShortNameFor(record.name, taken);
    Check(short_name.has_value(), "a short name while numbers are free");
    Check(IsDosName(*short_name), "a short name is an 8.3 name");
    Check(UpperDosName(*short_name) == *short_name, "a short name in upper case");
    Check(upper.insert(*short_name).second, "a short name repeats no name");
    Check(taken.Holds(*short_name), "a short name is taken once given");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const ImportDialect dialect = kImportDialects[data[0] % 4];
  const TextEncoding asked = (data[0] >> 2) & 1 ? TextEncoding::kUtf8 : TextEncoding::kCp437;

  const EncodingChoice encoding = ChooseEncoding(bytes, std::nullopt);
  Check(!encoding.reason.empty(), "an encoding's reason");
  const DialectChoice choice = DetectDialect(bytes, encoding.encoding);
  const DialectChoice again = DetectDialect(bytes, encoding.encoding);
  Check(choice.dialect == again.dialect && choice.reason == again.reason, "the same choice twice");
  if (choice.dialect) {
    Check(choice.reason.rfind(std::string(DialectName(*choice.dialect)) + ": ", 0) == 0,
          "the reason names the dialect");
    const std::vector<ImportRecord> records =
        ReadImportRecords(bytes, *choice.dialect, encoding.encoding);
    Check(!records.empty(), "a listing detected has records");
    CheckRecords(records, *choice.dialect);
  } else {
    Check(choice.reason.rfind("no listing: ", 0) == 0, "the reason says no listing");
  }

  const std::vector<ImportRecord> records = ReadImportRecords(bytes, dialect, asked);
  CheckRecords(records, dialect);
  CheckShortNames(records);
  return 0;
}
