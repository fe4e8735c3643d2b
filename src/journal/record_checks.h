// Whether the parts of a record happened, told from the files as they are
// now: how a run judges a record whose own run ended before its outcome
// was written (killed, or the machine stopped), and how a writer of file
// operations tells what it did.
#pragma once

#include "journal/journal_record.h"

// The listing's name holds the new file the record names.
bool ListingPartHappened(const ListingPart& part);
// A rename: `to` holds the file; a copy: `to` holds a file of its size;
// an erase: `from` no longer holds it.
bool FilePartHappened(const FilePart& part);
// The listing holds the line.
bool AppendPartHappened(const AppendPart& part);
// Sets the record's state (kDone, kNotDone or kPartly with part_done)
// from its parts. A record of nothing but entry parts counts as done.
void JudgeRecord(JournalRecord& record);
