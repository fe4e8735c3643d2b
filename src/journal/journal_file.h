// The board's journal: ORVANTO.JNL in the host directory (the current one
// as every command and the screens run), one record a line, appended with
// O_APPEND and forced to disk before the change it records shows. The
// process that writes a record holds a lock on its line's bytes until the
// record's outcome follows it, so that another run tells a record still
// being worked on from one whose run ended first, and judges only those
// against the files. Writing takes a short flock on the file, which
// orders the ids; pruning replaces the file under it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos_codes.h"

#include "journal/journal_place.h"
#include "journal/journal_record.h"


// Why the journal could not be written: an errno, and whether it was the
// write of the records (or its flush) that failed rather than the opening,
// the lock or the reading before it.
struct JournalFailure {
  int error = 0;
  bool writing = false;
  explicit operator bool() const { return error != 0; }
};

// What the journal holds: each record once, its latest line, with its
// outcome, in the order written.
struct JournalContents {
  bool present = false;  // there is a journal file
  std::vector<JournalRecord> records;
  int64_t last_id = 0;
  const JournalRecord* Find(int64_t id) const;
};
// Reads the journal of the board. A record without an outcome whose
// writer is gone (its line no longer locked) is judged against the files
// (judged set), in memory only: nothing is written and no lock taken.
// head_only decodes only what --history shows. none or an errno.
Errno ReadJournal(JournalContents& contents, bool head_only = false);

// Writes the records in one append forced to disk: a record without an id
// gets the next one and the time; one with an id is written again, its new
// line superseding the earlier one. Each stays pending until
// SettleRecords. First, once per process, the records whose run ended
// before their outcome are judged and marked, and those older than
// JournalKeepDays() pruned with the kept files only they named. On a
// failure nothing of the records is on disk for sure. Without flush the
// caller forces them to disk itself before the change shows: by a sync of
// the file system the journal lies on (JournalDevice), or FlushRecords.
JournalFailure WriteRecords(const std::vector<JournalRecord*>& records, bool flush = true);
// The file system the journal lies on, once written to; 0 before.
uint64_t JournalDevice();
// Forces the records written last to disk.
JournalFailure FlushRecords();
// What WriteRecords does first, once per process, for a run that writes
// but may record nothing: the records whose run ended before their outcome
// judged and marked, the old ones pruned. Nothing where there is no
// journal.
JournalFailure TidyJournalOnce();
// Appends each record's outcome (its state and part_done, and
// settled_summary where given) and lets its line go.
JournalFailure SettleRecords(const std::vector<JournalRecord*>& records,
                             const std::vector<std::string>& settled_summaries = {});

// For tests: forgets what this process knows of the journal, as a new
// process would start (the locks it holds are let go).
void ForgetJournalState();
