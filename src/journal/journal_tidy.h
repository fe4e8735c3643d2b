// What the first writer of a run does to the journal under its lock:
// records whose run ended before their outcome judged against the files
// and marked, and those older than the days kept pruned, with the kept
// files only they named, by a new file renamed over the journal.
#pragma once

#include <sys/types.h>

#include "platform/dos_codes.h"

#include <string>

#include "journal/journal_index.h"

// Bytes [from, to) of the open file, fewer where it ends first. 0 or an
// errno.
Errno ReadRange(int fd, off_t from, off_t to, std::string& bytes);
// The bytes of the open file, whole. none or an errno.
Errno ReadWholeFile(int fd, std::string& bytes);
// Whether an open file other than fd's holds the lock on the record's
// line (its writer is still at work on it), into locked. none or an errno.
Errno LineLocked(int fd, const JournalLines::Lines& lines, bool& locked);
// Judges and prunes the journal open as fd (O_RDWR | O_APPEND, under its
// flock). Only the part after the last checkpoint is read (and the head,
// for the oldest record's time); a checkpoint is left where the part read
// ends, or before the first record still being worked on. replaced: the
// file was pruned into a new one, which must be opened again; otherwise
// end and last_id tell how far it was read and the greatest id in it.
struct TidyResult {
  bool replaced = false;
  off_t end = 0;
  int64_t last_id = 0;
};
Errno TidyJournal(int fd, TidyResult& result);
