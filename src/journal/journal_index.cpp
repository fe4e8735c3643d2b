/*
 * Builds the journal's '#' lines and finds where its records lie without decoding them whole.
 * IndexJournal walks the text once, files each record line under its id and attaches an outcome to
 * the record already seen, so a record has to come before its outcome. The '#' lines add no
 * records: they only raise last_id, in the forms JournalHeadLine and CheckpointLine write.
 */
#include "journal/journal_index.h"

#include <algorithm>

#include "journal/journal_text.h"

namespace {

constexpr std::string_view kHead = "# ORVANTO journal: one change a line, see orvanto(1)";

}  // namespace

std::string JournalHeadLine(int64_t base) {
  std::string line(kHead);
  if (base > 0) line += "\tbase=" + std::to_string(base);
  return line;
}

std::string CheckpointLine(std::size_t settled, int64_t last_id) {
  return std::string(kCheckpointStart) + std::to_string(settled) + "\tlast=" + std::to_string(last_id);
}

bool ParseCheckpoint(std::string_view line, Checkpoint& checkpoint) {
  if (!line.starts_with(kCheckpointStart)) return false;
  line.remove_prefix(kCheckpointStart.size());
  const std::size_t tab = line.find("\tlast=");
  int64_t settled = 0, last = 0;
  // Both numbers must pass before checkpoint is touched, so a refused line leaves it as it was.
  // "#\tsettled=120\tlast=7" gives settled 120 and last_id 7.
  if (tab == std::string_view::npos || !ParseInt(line.substr(0, tab), settled) ||
      !ParseInt(line.substr(tab + 6), last) || settled < 0 || last < 0)
    return false;
  checkpoint.settled = static_cast<std::size_t>(settled);
  checkpoint.last_id = last;
  return true;
}

void IndexJournal(std::string_view bytes, JournalLines& lines, std::size_t base) {
  lines.base = base;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) break;
    const std::string_view line = bytes.substr(at, end - at);
    // Places count from the start of the file: with base 1000, a line at byte 20 of bytes is
    // stored as 1020, and LineIn takes base off again.
    const std::size_t line_at = base + at;
    at = end + 1;
    if (line.empty() || line.ends_with(kTornLineEnd)) continue;
    if (line[0] == '#') {
      const std::size_t head = line.find("\tbase=");
      int64_t id = 0;
      Checkpoint checkpoint;
      if (head != std::string_view::npos && ParseInt(line.substr(head + 6), id))
        lines.last_id = std::max(lines.last_id, id);
      else if (ParseCheckpoint(line, checkpoint))
        lines.last_id = std::max(lines.last_id, checkpoint.last_id);
      continue;
    }
    const std::size_t tab = line.find('\t');
    int64_t id = 0;
    if (tab == std::string_view::npos || !ParseInt(line.substr(0, tab), id) || id < 1) continue;
    const std::string_view second = line.substr(tab + 1);
    // A second field starting "t=" marks a record line; anything else is taken for an outcome.
    if (second.size() >= 2 && second[0] == 't' && second[1] == '=') {
      const std::size_t time_end = second.find('\t');
      int64_t time = 0;
      if (!ParseInt(second.substr(2, time_end == std::string_view::npos ? std::string_view::npos : time_end - 2), time))
        continue;
      JournalLines::Lines& entry = lines.records[id];
      // Length 0 means the entry was just made. A record written again keeps its first time but
      // takes the new place, and counts as unsettled until an outcome follows the newer line.
      if (entry.length == 0) entry.time = time;
      entry.at = line_at;
      entry.length = line.size();
      entry.settled = false;
      lines.last_id = std::max(lines.last_id, id);
    } else {
      auto it = lines.records.find(id);
      // The record may lie before base, outside the bytes indexed.
      if (it == lines.records.end()) continue;
      it->second.settled = true;
      it->second.outcome_at = line_at;
      it->second.outcome_length = line.size();
    }
  }
}
