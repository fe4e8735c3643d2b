// Fuzz target for the reader of the journal: any bytes are indexed as a
// journal file, each line decoded as a record or an outcome; a record that
// decodes is written again as the same line, and its reverse applied to
// some lines never goes wrong.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_index.h"
#include "journal/journal_record.h"
#include "journal/line_changes.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

std::string_view FirstWord(std::string_view line) { return line.substr(0, line.find(' ')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  JournalLines lines;
  IndexJournal(bytes, lines);
  for (const auto& [id, at] : lines.records) {
    Check(at.at + at.length <= size, "a line inside the bytes");
    Check(id >= 1 && id <= lines.last_id, "an id the index counts");
  }
  const std::vector<std::string_view> now = {"A 1", "B 2", "C 3"};
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    JournalRecord record;
    if (DecodeRecord(line, record)) {
      const std::string again = EncodeRecord(record);
      JournalRecord back;
      Check(DecodeRecord(again, back), "a record written again reads");
      Check(EncodeRecord(back) == again, "a record reads as it was written");
      for (const ListingPart& part : record.listings) {
        Reversed reversed;
        ReverseLines(part.changes, now, FirstWord, reversed);
      }
      ApplyOutcome(EncodeOutcome(record), back);
    }
    int64_t id = 0;
    if (DecodeOutcomeId(line, id)) ApplyOutcome(line, record);
  }
  return 0;
}
