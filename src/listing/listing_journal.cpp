/*
 * Gives each listing rewrite its journal record and carries it through the swap. The maker
 * attaches a RewriteJournal to its NewListing, holding either a finished record or just a note
 * that the change is to be told from the two files. WriteRewriteRecords then turns such notes into
 * records, fills in both files' identities and writes the records, which must happen while the
 * temporary files are still open. ForceRewriteRecords follows when the write was not flushed, and
 * SettleRewriteRecords marks the outcome last. A journal failure along the way ends in
 * StopJournal, which does not return.
 */
#include "listing/listing_journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "journal/journal_file.h"
#include "listing/entry_file.h"
#include "listing/read/listing_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos_errors.h"
#include "platform/seam/file_ops.h"
#include "records/area_table.h"

const char* RewritesBy = nullptr;

std::string_view EntryKey(std::string_view line) { return EntryNameOf(line); }

namespace {

JournalFile FromStamp(const ReadStamp& stamp) {
  if (!stamp.taken) return {};
  return {static_cast<uint64_t>(stamp.device), static_cast<uint64_t>(stamp.inode), stamp.size,
          stamp.modified_ns, stamp.hash};
}

// The area whose listing the DOS path names, or 0.
int AreaOfListing(const Text& listing_name) {
  // The index counts from 0 and the answer from 1, so a match at i = 4 gives area 5 and 0 is left
  // to mean no area.
  for (int i = 0; i <= LastAreaIndex && i < static_cast<int>(AreaTable.size()); ++i)
    if (ListingFileName(i) == listing_name) return i + 1;
  return 0;
}

// Up to most bytes of the file open as fd from its start (all when most
// is -1); false where it cannot be read.
bool ReadFrom(int fd, off_t most, std::string& bytes) {
  // Reads by explicit position, so the descriptor's own offset stays where it was. A short read
  // just goes round again, and a file that ends before most bytes is no failure. With most =
  // 100000 the first request is for 65536 bytes and, if that is filled, the next for 34464.
  bytes.clear();
  char block[64 * 1024];
  off_t at = 0;
  while (most < 0 || at < most) {
    std::size_t want = sizeof block;
    if (most >= 0) want = std::min<std::size_t>(want, static_cast<std::size_t>(most - at));
    const ssize_t n = file_ops::PRead(fd, block, want, at);
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

// The views borrow from lines, which must outlive them.
std::vector<std::string_view> Views(const std::vector<Text>& lines) {
  std::vector<std::string_view> views;
  views.reserve(lines.size());
  for (const Text& line : lines) views.push_back(line.view());
  return views;
}

// The record of a rewrite that came without one, from the entry lines of
// the old file (as far as it was read) and of the new one.
void JournalFromFiles(NewListing& w, const char* what, int area) {
  std::string old_bytes, new_bytes;
  // A listing that does not exist yet leaves old_bytes empty, so every entry of the new file
  // counts as added.
  const int old_fd = file_ops::OpenRegular(w.target_host.c_str(), O_RDONLY | O_CLOEXEC);
  if (old_fd < 0) {
    if (errno != ENOENT) StopRewrites(DosErrorFromErrno(errno), "cannot read", w.listing_name.view(), w.target_host);
  } else {
    // Stops at the size the stamp saw: lines appended after that read are not part of what this
    // rewrite started from, and must not show up in its change.
    const bool read = ReadFrom(old_fd, w.read_as.taken ? w.read_as.size : -1, old_bytes);
    // Kept before the close, which may overwrite errno. A failed close is told only when the read
    // itself succeeded.
    const int err = errno;
    if (file_ops::Close(old_fd) != 0 && read)
      StopRewrites(dos_error::kWriteFailure, "cannot close", w.listing_name.view(), w.target_host);
    if (!read) StopRewrites(DosErrorFromErrno(err), "cannot read", w.listing_name.view(), w.target_host);
  }
  if (!ReadFrom(w.temp.fd(), -1, new_bytes))
    StopRewrites(DosErrorFromErrno(errno), "cannot read", w.listing_name.view(), w.temp.path());
  const std::vector<Text> before = EntryLinesIn(old_bytes), after = EntryLinesIn(new_bytes);
  JournalRewrite(w, what, area, Views(before), Views(after));
}

}  // namespace

void JournalRewrite(NewListing& written, const char* what, int area_number,
                    const std::vector<std::string_view>& before,
                    const std::vector<std::string_view>& after, std::string summary) {
  // Attached even when nothing gets recorded: WriteRewriteRecords takes a null journal for a
  // rewrite nobody described and, with RewritesBy set, would work out a record from the files.
  written.journal = std::make_shared<RewriteJournal>();
  if (!JournalOn()) return;
  LineChanges changes = DiffLines(before, after, EntryKey);
  if (changes.empty()) return;
  auto record = std::make_shared<JournalRecord>();
  record->what = what;
  record->area = area_number;
  record->summary = summary.empty() ? ChangesSummary(changes) : std::move(summary);
  ListingPart& part = record->listings.emplace_back();
  part.area = area_number;
  part.changes = std::move(changes);
  written.journal->record = std::move(record);
}

std::string SortedSummary(SortKind kind) {
  switch (kind) {
    case kSortAlpha: return "sorted by name";
    case kSortDate: return "sorted by date";
    case kSortSize: return "sorted by size";
    default: return "sorted";
  }
}

// Only leaves a note. The files are compared in WriteRewriteRecords, where JournalRewrite replaces
// this journal with one that has no from_files_by.
void JournalRewriteFromFiles(NewListing& written, const char* what, int area_number) {
  written.journal = std::make_shared<RewriteJournal>();
  written.journal->from_files_by = what;
  written.journal->area = area_number;
}

void JournalRewritePart(NewListing& written, std::shared_ptr<JournalRecord> record,
                        std::size_t part) {
  written.journal = std::make_shared<RewriteJournal>();
  written.journal->record = std::move(record);
  written.journal->part = part;
  written.journal->settles = false;
}

void KeepJournalId(NewListing& written, const RewriteJournal* earlier) {
  // Id 0 means none was given yet. The time goes along with the id, and a record that already has
  // its own id keeps both.
  if (!written.journal || !written.journal->record || !earlier || !earlier->record) return;
  JournalRecord& record = *written.journal->record;
  const JournalRecord& first = *earlier->record;
  if (record.id == 0 && first.id != 0) {
    record.id = first.id;
    record.time = first.time;
  }
}

void WriteRewriteRecords(std::vector<NewListing>& written, bool flush) {
  if (!JournalOn()) return;
  // Old records go by every run that rewrites, whether it records or not.
  if (JournalFailure failed = TidyJournalOnce()) StopJournal(failed);
  std::vector<JournalRecord*> records;
  for (NewListing& w : written) {
    // The area is looked up from the listing's name here, as no maker gave it; it is 0 when no
    // area matches.
    if (!w.journal && RewritesBy != nullptr)
      JournalFromFiles(w, RewritesBy, AreaOfListing(w.listing_name));
    else if (w.journal && w.journal->from_files_by)
      JournalFromFiles(w, w.journal->from_files_by, w.journal->area);
    if (!w.journal || !w.journal->record) continue;
    JournalRecord& record = *w.journal->record;
    ListingPart& part = record.listings[w.journal->part];
    part.listing = w.listing_name.str();
    part.host = AbsoluteHostPath(w.target_host);
    part.was = FromStamp(w.read_as);
    struct stat st;
    if (file_ops::Fstat(w.temp.fd(), &st) != 0)
      StopRewrites(DosErrorFromErrno(errno), "cannot write", w.listing_name.view(), w.temp.path());
    // Taken from the temporary file, since a rename keeps device and inode and they still hold
    // once it bears the listing's name. The modification time is left 0.
    part.now = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size, 0,
                w.written_hash.Value()};
    // Rewrites that are parts of one record share it, so it is handed over once, after all its
    // parts in this group are filled in.
    if (std::find(records.begin(), records.end(), &record) == records.end()) records.push_back(&record);
  }
  if (JournalFailure failed = WriteRecords(records, flush)) StopJournal(failed);
}

void ForceRewriteRecords(const std::vector<NewListing>& written) {
  const uint64_t journal = JournalDevice();
  bool any = false;
  for (const NewListing& w : written) {
    if (!w.journal || !w.journal->record) continue;
    any = true;
    struct stat st;
    // One recorded listing on the journal's device is enough. A failed Fstat counts as no match,
    // which at worst costs an extra flush.
    if (file_ops::Fstat(w.temp.fd(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == journal)
      return;  // the listings' flush took the records along
  }
  if (any)
    if (JournalFailure failed = FlushRecords()) StopJournal(failed);
}

void SettleRewriteRecords(std::vector<NewListing>& written, const std::vector<bool>& placed) {
  std::vector<JournalRecord*> records;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const NewListing& w = written[i];
    if (!w.journal || !w.journal->record || !w.journal->settles) continue;
    JournalRecord& record = *w.journal->record;
    // A record without an id has nothing in the journal to settle.
    if (record.id == 0) continue;
    // An index past the end of placed counts as not done: with three listings and two flags, the
    // third is kNotDone.
    record.state = i < placed.size() && placed[i] ? RecordState::kDone : RecordState::kNotDone;
    records.push_back(&record);
  }
  if (JournalFailure failed = SettleRecords(records)) StopJournal(failed);
}

void StopJournal(const JournalFailure& failure) {
  // A failed write gets the fixed write code whatever its errno; only a failed open is translated
  // from it.
  StopRewrites(failure.writing ? dos_error::kWriteFailure : DosErrorFromErrno(failure.error),
               failure.writing ? "cannot write" : "cannot open", kJournalName, kJournalName);
}
