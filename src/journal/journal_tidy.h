// What the first writer of a run does to the journal under its lock:
// records whose run ended before their outcome judged against the files
// and marked, and those older than the days kept pruned, with the kept
// files only they named, by a new file renamed over the journal.
#pragma once

#include <string>

#include "journal/journal_index.h"

// The bytes of the open file, whole. 0 or an errno.
int ReadWholeFile(int fd, std::string& bytes);
// Whether an open file other than fd's holds the lock on the record's
// line (its writer is still at work on it), into locked. 0 or an errno.
int LineLocked(int fd, const JournalLines::Lines& lines, bool& locked);
// Judges and prunes the journal open as fd (O_RDWR | O_APPEND, under its
// flock); replaced: the file was pruned into a new one, which must be
// opened again. 0 or an errno.
int TidyJournal(int fd, bool& replaced);
