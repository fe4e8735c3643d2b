// The lines of the journal file as a reader finds them: for each record
// its latest line (a record written again, as a rewrite made again is,
// supersedes its earlier line) and the outcome after it, found without
// decoding the records; the id the next record gets.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct JournalLines {
  struct Lines {
    std::size_t at = 0, length = 0;  // the latest record line (without its end), in the file
    int64_t time = 0;
    bool settled = false;             // an outcome follows it
    std::size_t outcome_at = 0, outcome_length = 0;
  };
  std::map<int64_t, Lines> records;  // by id, the order they were written in
  int64_t last_id = 0;               // the greatest id written or named by the head
  std::size_t base = 0;              // where in the file the bytes indexed begin
  // The line at a place the index gave, in the bytes indexed.
  std::string_view LineIn(std::string_view bytes, std::size_t at, std::size_t length) const {
    return bytes.substr(at - base, length);
  }
};

// What ends a line a torn write left unfinished, once the next writer
// came: the line is then no record.
inline constexpr std::string_view kTornLineEnd = "\t#torn";

// Indexes bytes (a whole journal, or the part of it from a line's start at
// base in the file); a last line without its end is left out.
void IndexJournal(std::string_view bytes, JournalLines& lines, std::size_t base = 0);

// The line that says every record before `settled` in the file has its
// outcome, and the greatest id written so far: where a run's look for the
// records whose run ended before their outcome starts.
std::string CheckpointLine(std::size_t settled, int64_t last_id);
// What the last such line in the file says; none (settled 0): look from
// the start.
struct Checkpoint {
  std::size_t settled = 0;
  int64_t last_id = 0;
};
inline constexpr std::string_view kCheckpointStart = "#\tsettled=";
bool ParseCheckpoint(std::string_view line, Checkpoint& checkpoint);

// The journal's first line; base: the id of the last record pruned before
// the first one kept, so that ids go on growing.
std::string JournalHeadLine(int64_t base);
