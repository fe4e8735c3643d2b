// The journal's record of each listing rewrite, carried by its NewListing
// from the make to the swap: the rewrite transaction writes it (forced to
// disk, with the others of its group in one append) before the new file
// takes the listing's name, and its outcome once the file is in place or
// discarded. A rewrite made without a record of its own is recorded from
// its two files, as the command that runs (RewritesBy) made it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_file.h"
#include "journal/journal_record.h"
#include "listing/rewrite/rewrite_transaction.h"
#include "records/sort_preferences.h"

struct RewriteJournal {
  // The record the rewrite is a part of; null: the rewrite changes no
  // line, or the journal is off, and nothing is recorded.
  std::shared_ptr<JournalRecord> record;
  std::size_t part = 0;  // its ListingPart
  // The transaction writes the outcome; otherwise the owner of a record of
  // several parts does, once they are all done.
  bool settles = true;
  // Told from the two files when they are written, as made by this key or
  // command in this area (no record yet).
  const char* from_files_by = nullptr;
  int area = 0;
};

// The key the journal tells entry lines apart by: the file's name.
std::string_view EntryKey(std::string_view line);

// The command whose rewrites carry no record of their own (the command
// line's, "--toss"); null: such rewrites are not recorded.
extern const char* RewritesBy;

// Gives written the record of its rewrite by `what` (the key or command)
// of the area's listing: from the entry lines read to those written, with
// summary (else one told from the change). Nothing is recorded where the
// journal is off or no line changed.
void JournalRewrite(NewListing& written, const char* what, int area_number,
                    const std::vector<std::string_view>& before,
                    const std::vector<std::string_view>& after, std::string summary = {});
// What a sort's record says: "sorted by date".
std::string SortedSummary(SortKind kind);
// The same told from the old file (as far as it was read) and the new one,
// for a rewrite whose maker holds no lines of the old file.
void JournalRewriteFromFiles(NewListing& written, const char* what, int area_number);
// The same as part `part` of a record of several, whose owner settles it.
void JournalRewritePart(NewListing& written, std::shared_ptr<JournalRecord> record,
                        std::size_t part);
// A rewrite made again from a fresh read keeps the id its first make's
// record was given: one change, however often it was made.
void KeepJournalId(NewListing& written, const RewriteJournal* earlier);

// The transaction's steps: the records of the written listings before any
// of them takes its name (a failure is the run-time stop, nothing
// swapped), forced to disk at once or, for a batch whose new files are
// forced to disk a file system at a time, with them (ForceRewriteRecords
// after that: the journal's own flush only where it lies on none of
// theirs); and their outcomes once each is in place or not.
void WriteRewriteRecords(std::vector<NewListing>& written, bool flush = true);
void ForceRewriteRecords(const std::vector<NewListing>& written);
void SettleRewriteRecords(std::vector<NewListing>& written, const std::vector<bool>& placed);

// The stop for a journal that cannot be written: the run-time stop, the
// rewrites pending removed first.
[[noreturn]] void StopJournal(const JournalFailure& failure);
