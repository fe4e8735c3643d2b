#include "journal/journal_tidy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>
#include <string_view>
#include <vector>

#include "journal/journal_place.h"
#include "journal/journal_record.h"
#include "journal/kept_files.h"
#include "journal/record_checks.h"
#include "platform/durable/file_directory.h"
#include "platform/durable/file_ownership.h"
#include "platform/durable/temp_files.h"
#include "platform/seam/file_ops.h"

Errno ReadWholeFile(int fd, std::string& bytes) {
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) return LastErrno();
  bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = file_ops::PRead(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0) return LastErrno();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return {};
}

Errno LineLocked(int fd, const JournalLines::Lines& lines, bool& locked) {
  short type = F_WRLCK;
  if (file_ops::RangeLock(fd, true, type, static_cast<off_t>(lines.at),
                          static_cast<off_t>(lines.length) + 1) != 0)
    return LastErrno();
  locked = type != F_UNLCK;
  return {};
}

Errno ReadRange(int fd, off_t from, off_t to, std::string& bytes) {
  bytes.assign(static_cast<std::size_t>(std::max<off_t>(to - from, 0)), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = file_ops::PRead(fd, bytes.data() + got, bytes.size() - got,
                                      from + static_cast<off_t>(got));
    if (n < 0) return LastErrno();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return {};
}

namespace {

// The last checkpoint of the file of `size` bytes, read backwards from its
// end a block at a time; none where it holds none. none or an errno.
Errno FindCheckpoint(int fd, off_t size, Checkpoint& found) {
  constexpr off_t kBlock = 64 * 1024;
  const std::string mark = "\n" + std::string(kCheckpointStart);
  std::string block;
  for (off_t to = size; to > 0;) {
    const off_t from = std::max<off_t>(0, to - kBlock);
    // The block overlaps the one after it by a mark's length, so that a
    // mark across their border is found.
    if (Errno e = ReadRange(fd, from, std::min<off_t>(size, to + static_cast<off_t>(mark.size())), block))
      return e;
    for (std::size_t at = block.rfind(mark); at != std::string::npos;
         at = at == 0 ? std::string::npos : block.rfind(mark, at - 1)) {
      const std::size_t line_end = block.find('\n', at + 1);
      if (line_end == std::string::npos) continue;  // still being written: cut short
      Checkpoint checkpoint;
      if (ParseCheckpoint(std::string_view(block).substr(at + 1, line_end - at - 1), checkpoint) &&
          checkpoint.settled <= static_cast<std::size_t>(size)) {
        found = checkpoint;
        return {};
      }
    }
    to = from;
  }
  found = Checkpoint();
  return {};
}

// The time of the oldest record, from the head of the file; 0 for none.
Errno OldestTime(int fd, off_t size, int64_t& time) {
  time = 0;
  std::string head;
  for (off_t want = 64 * 1024;; want *= 4) {
    if (Errno e = ReadRange(fd, 0, std::min(size, want), head)) return e;
    JournalLines lines;
    IndexJournal(head, lines);
    for (const auto& [id, at] : lines.records) {
      time = time == 0 ? at.time : std::min(time, at.time);
    }
    if (time != 0 || want >= size) return {};
  }
}

// Marks the records whose writer is gone and whose outcome never came,
// as the files tell it; first_live: the first line still locked, or
// npos. none or an errno.
Errno JudgeOrphans(int fd, const std::string& bytes, JournalLines& lines, std::size_t& first_live,
                 bool& wrote) {
  first_live = std::string::npos;
  wrote = false;
  std::string text;
  for (auto& [id, at] : lines.records) {
    if (at.settled) continue;
    bool locked = false;
    if (Errno e = LineLocked(fd, at, locked)) return e;
    if (locked) {
      first_live = std::min(first_live, at.at);
      continue;
    }
    JournalRecord record;
    if (!DecodeRecord(lines.LineIn(bytes, at.at, at.length), record)) continue;
    JudgeRecord(record);
    record.judged = true;
    text += EncodeOutcome(record) + "\n";
    at.settled = true;
  }
  if (text.empty()) return {};
  if (!bytes.empty() && bytes.back() != '\n') text.insert(0, std::string(kTornLineEnd) + "\n");
  if (file_ops::Write(fd, text.data(), text.size()) < 0) return LastErrno();
  wrote = true;
  return {};
}

// The kept files a record names (moved into a kept folder, or out of one).
void KeptPathsOf(std::string_view line, std::set<std::string>& paths, bool only_kept) {
  if (line.find("\tfile=") == std::string_view::npos) return;
  JournalRecord record;
  if (!DecodeRecord(line, record)) return;
  for (const FilePart& part : record.files) {
    if (only_kept && !part.kept) continue;
    for (const std::string* path : {&part.from, &part.to})
      if (!path->empty() && InKeptFolder(*path)) paths.insert(*path);
  }
}

// Writes the journal anew with the records of the days kept. none or an errno.
Errno Prune(int fd, int64_t cutoff) {
  std::string bytes;
  if (Errno e = ReadWholeFile(fd, bytes)) return e;
  JournalLines lines;
  IndexJournal(bytes, lines);
  std::string kept_text = JournalHeadLine(lines.last_id) + "\n";
  std::set<std::string> dropped_files, still_named;
  for (const auto& [id, at] : lines.records) {
    const std::string_view line = lines.LineIn(bytes, at.at, at.length);
    if (at.time < cutoff) {
      KeptPathsOf(line, dropped_files, true);
      continue;
    }
    KeptPathsOf(line, still_named, false);
    kept_text.append(line);
    kept_text += '\n';
    if (at.settled) {
      kept_text.append(lines.LineIn(bytes, at.outcome_at, at.outcome_length));
      kept_text += '\n';
    }
  }
  TempFile temp;
  if (Errno e = temp.Create("", "journal")) return e;
  if (file_ops::Write(temp.fd(), kept_text.data(), kept_text.size()) < 0) return LastErrno();
  if (file_ops::Fsync(temp.fd()) != 0) return LastErrno();
  if (Errno e = KeepOwnershipOf(kJournalName, temp.fd())) return e;
  if (Errno e = temp.RenameOver(kJournalName)) return e;
  if (Errno e = SyncDirectoryOf(kJournalName)) return e;
  // Erased for good once no record is left to bring them back.
  for (const std::string& path : dropped_files)
    if (!still_named.count(path)) {
      file_ops::Unlink(path.c_str());
      RemoveKeptFolderIfEmpty(path);
    }
  return {};
}

}  // namespace

Errno TidyJournal(int fd, TidyResult& result) {
  result = TidyResult();
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) return LastErrno();
  Checkpoint checkpoint;
  if (Errno e = FindCheckpoint(fd, st.st_size, checkpoint)) return e;
  std::string bytes;
  if (Errno e = ReadRange(fd, static_cast<off_t>(checkpoint.settled), st.st_size, bytes)) return e;
  JournalLines lines;
  IndexJournal(bytes, lines, checkpoint.settled);
  std::size_t first_live = std::string::npos;
  bool wrote = false;
  if (Errno e = JudgeOrphans(fd, bytes, lines, first_live, wrote)) return e;
  result.last_id = std::max(checkpoint.last_id, lines.last_id);

  const int64_t cutoff = static_cast<int64_t>(time(nullptr)) - int64_t{JournalKeepDays()} * 86400;
  int64_t oldest = 0;
  if (Errno e = OldestTime(fd, st.st_size, oldest)) return e;
  // A writer still at work holds its file: nothing is pruned under it.
  if (first_live == std::string::npos && oldest != 0 && oldest < cutoff) {
    if (Errno e = Prune(fd, cutoff)) return e;
    result.replaced = true;
    return {};
  }
  // Every record before here has its outcome now.
  const std::size_t settled = std::min(first_live, static_cast<std::size_t>(st.st_size));
  if (settled > checkpoint.settled) {
    std::string line = CheckpointLine(settled, result.last_id) + "\n";
    if (!wrote && !bytes.empty() && bytes.back() != '\n')
      line.insert(0, std::string(kTornLineEnd) + "\n");
    if (file_ops::Write(fd, line.data(), line.size()) < 0) return LastErrno();
  }
  if (file_ops::Fstat(fd, &st) != 0) return LastErrno();
  result.end = st.st_size;
  return {};
}
