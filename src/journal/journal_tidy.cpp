#include "journal/journal_tidy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <set>
#include <string_view>
#include <vector>

#include "journal/journal_file.h"
#include "journal/journal_record.h"
#include "journal/kept_files.h"
#include "journal/record_checks.h"
#include "platform/durable/file_directory.h"
#include "platform/durable/file_ownership.h"
#include "platform/durable/temp_files.h"
#include "platform/seam/file_ops.h"

int ReadWholeFile(int fd, std::string& bytes) {
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) return errno;
  bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = file_ops::PRead(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return 0;
}

int LineLocked(int fd, const JournalLines::Lines& lines, bool& locked) {
  short type = F_WRLCK;
  if (file_ops::RangeLock(fd, true, type, static_cast<off_t>(lines.at),
                          static_cast<off_t>(lines.length) + 1) != 0)
    return errno;
  locked = type != F_UNLCK;
  return 0;
}

namespace {

std::string_view LineAt(const std::string& bytes, std::size_t at, std::size_t length) {
  return std::string_view(bytes).substr(at, length);
}

// Marks the records whose writer is gone and whose outcome never came,
// as the files tell it. 0 or an errno.
int JudgeOrphans(int fd, const std::string& bytes, JournalLines& lines) {
  std::string text;
  for (auto& [id, at] : lines.records) {
    if (at.settled) continue;
    bool locked = false;
    if (int e = LineLocked(fd, at, locked)) return e;
    if (locked) continue;
    JournalRecord record;
    if (!DecodeRecord(LineAt(bytes, at.at, at.length), record)) continue;
    JudgeRecord(record);
    record.judged = true;
    text += EncodeOutcome(record) + "\n";
    at.settled = true;
  }
  if (text.empty()) return 0;
  if (!bytes.empty() && bytes.back() != '\n') text.insert(0, std::string(kTornLineEnd) + "\n");
  if (file_ops::Write(fd, text.data(), text.size()) < 0) return errno;
  return 0;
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

}  // namespace

int TidyJournal(int fd, bool& replaced) {
  replaced = false;
  std::string bytes;
  if (int e = ReadWholeFile(fd, bytes)) return e;
  JournalLines lines;
  IndexJournal(bytes, lines);
  if (int e = JudgeOrphans(fd, bytes, lines)) return e;

  const int64_t cutoff = static_cast<int64_t>(time(nullptr)) - int64_t{JournalKeepDays()} * 86400;
  bool old = false;
  for (const auto& [id, at] : lines.records) {
    // A writer still at work holds its file: nothing is pruned under it.
    if (!at.settled) return 0;
    if (at.time < cutoff) old = true;
  }
  if (!old) return 0;
  // Outcomes written just now are read again with the rest.
  if (int e = ReadWholeFile(fd, bytes)) return e;
  lines = JournalLines();
  IndexJournal(bytes, lines);
  std::string kept_text = JournalHeadLine(lines.last_id) + "\n";
  std::set<std::string> dropped_files, still_named;
  for (const auto& [id, at] : lines.records) {
    const std::string_view line = LineAt(bytes, at.at, at.length);
    if (at.time < cutoff) {
      KeptPathsOf(line, dropped_files, true);
      continue;
    }
    KeptPathsOf(line, still_named, false);
    kept_text.append(line);
    kept_text += '\n';
    if (at.settled) {
      kept_text.append(LineAt(bytes, at.outcome_at, at.outcome_length));
      kept_text += '\n';
    }
  }
  TempFile temp;
  if (int e = temp.Create("", "journal")) return e;
  if (file_ops::Write(temp.fd(), kept_text.data(), kept_text.size()) < 0) return errno;
  if (file_ops::Fsync(temp.fd()) != 0) return errno;
  if (int e = KeepOwnershipOf(kJournalName, temp.fd())) return e;
  if (int e = temp.RenameOver(kJournalName)) return e;
  replaced = true;
  if (int e = SyncDirectoryOf(kJournalName)) return e;
  // Erased for good once no record is left to bring them back.
  for (const std::string& path : dropped_files)
    if (!still_named.count(path)) {
      file_ops::Unlink(path.c_str());
      RemoveKeptFolderIfEmpty(path);
    }
  return 0;
}
