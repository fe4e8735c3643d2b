#include "journal/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "journal/journal_index.h"
#include "journal/journal_text.h"
#include "journal/journal_tidy.h"
#include "journal/record_checks.h"
#include "platform/durable/file_ownership.h"
#include "platform/seam/file_ops.h"

const JournalRecord* JournalContents::Find(int64_t id) const {
  for (const JournalRecord& r : records)
    if (r.id == id) return &r;
  return nullptr;
}

namespace {

// A write's descriptor, kept open (with the lock on its lines) while any
// record it wrote is pending.
struct Holder {
  int fd = -1;
  int live = 0;
};
std::vector<Holder> g_holders;
std::map<int64_t, std::size_t> g_holder_of;  // record id -> its holder

// How far this process has read the journal, to find the next id.
struct Known {
  bool set = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t end = 0;
  int64_t last_id = 0;
};
Known g_known;
bool g_tidied = false;

// Lets the record's line go; the errno of closing its write's descriptor,
// where that was its last pending record.
int Release(int64_t id) {
  auto it = g_holder_of.find(id);
  if (it == g_holder_of.end()) return 0;
  Holder& holder = g_holders[it->second];
  g_holder_of.erase(it);
  if (--holder.live > 0 || holder.fd < 0) return 0;
  const int fd = holder.fd;
  holder.fd = -1;
  return file_ops::Close(fd) == 0 ? 0 : errno;
}

// Opens the journal under its flock (created, with its first line, where
// it is not there), the name still naming the file locked.
JournalFailure OpenLocked(int& fd) {
  for (int tries = 0;; ++tries) {
    fd = file_ops::Open(kJournalName, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return {errno, false};
    auto fail = [&](int e, bool writing) {
      file_ops::Close(fd);
      return JournalFailure{e, writing};
    };
    struct stat held, named {};
    if (file_ops::Flock(fd, LOCK_EX) != 0 || file_ops::Fstat(fd, &held) != 0) return fail(errno, false);
    if (file_ops::Stat(kJournalName, &named) != 0 && errno != ENOENT) return fail(errno, false);
    if (named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      if (held.st_size > 0) return {};
      const std::string head = JournalHeadLine(0) + "\n";
      if (int e = GiveNewFileOwnership(fd, kJournalName).value) return fail(e, false);
      if (file_ops::Write(fd, head.data(), head.size()) < 0) return fail(errno, true);
      return {};
    }
    // Pruned into a new file between the open and the lock.
    file_ops::Close(fd);
    if (tries > 8) return {EAGAIN, false};
  }
}

// The flock goes with the descriptor: closing it can never leave the
// journal locked, as a failed unlock could.
Errno CloseLocked(int fd) { return Errno(file_ops::Close(fd) == 0 ? 0 : errno); }

// Reads what was appended since this process last looked (the whole file
// when it is another one), for the greatest id. none or an errno.
Errno CatchUp(int fd, bool& ends_line) {
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) return LastErrno();
  const bool same = g_known.set && g_known.device == st.st_dev && g_known.inode == st.st_ino &&
                    g_known.end <= st.st_size;
  std::string bytes;
  if (Errno e = ReadRange(fd, same ? g_known.end : 0, st.st_size, bytes)) return e;
  JournalLines lines;
  IndexJournal(bytes, lines);
  if (!same) g_known.last_id = 0;
  g_known.last_id = std::max(g_known.last_id, lines.last_id);
  g_known.set = true;
  g_known.device = st.st_dev;
  g_known.inode = st.st_ino;
  g_known.end = st.st_size;
  if (st.st_size == 0) {
    ends_line = true;
  } else if (!bytes.empty()) {
    ends_line = bytes.back() == '\n';
  } else {
    char last = '\n';
    if (file_ops::PRead(fd, &last, 1, st.st_size - 1) < 0) return LastErrno();
    ends_line = last == '\n';
  }
  return {};
}

// What the tidying read of the open journal: how far, and its greatest id.
Errno KnowUpTo(int fd, const TidyResult& tidy) {
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) return LastErrno();
  g_known.set = true;
  g_known.device = st.st_dev;
  g_known.inode = st.st_ino;
  g_known.end = tidy.end;
  g_known.last_id = tidy.last_id;
  return {};
}

// Appends text whole (a short write is a failure). none or an errno.
Errno AppendAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = file_ops::WriteOnce(fd, text.data() + done, text.size() - done);
    if (n < 0) return LastErrno();
    if (n == 0) return Errno(ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Errno ReadJournal(JournalContents& contents, bool head_only) {
  contents = JournalContents();
  const int fd = file_ops::OpenRegular(kJournalName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Errno(errno == ENOENT ? 0 : errno);
  contents.present = true;
  std::string bytes;
  if (Errno e = ReadWholeFile(fd, bytes)) {
    file_ops::Close(fd);
    return e;
  }
  JournalLines lines;
  IndexJournal(bytes, lines);
  contents.last_id = lines.last_id;
  contents.records.reserve(lines.records.size());
  for (const auto& [id, at] : lines.records) {
    JournalRecord record;
    const std::string_view line = std::string_view(bytes).substr(at.at, at.length);
    bool locked = false;
    if (!at.settled)
      if (Errno e = LineLocked(fd, at, locked)) {
        file_ops::Close(fd);
        return e;
      }
    const bool judge = !at.settled && !locked;
    if (!(head_only && !judge ? DecodeRecordHead(line, record) : DecodeRecord(line, record))) continue;
    if (at.settled) {
      ApplyOutcome(std::string_view(bytes).substr(at.outcome_at, at.outcome_length), record);
    } else if (judge) {
      JudgeRecord(record);
      record.judged = true;
    }
    contents.records.push_back(std::move(record));
  }
  file_ops::Close(fd);
  return {};
}

JournalFailure WriteRecords(const std::vector<JournalRecord*>& records, bool flush) {
  if (records.empty()) return {};
  int fd = -1;
  if (JournalFailure failed = OpenLocked(fd)) return failed;
  auto fail = [&](int e, bool writing) {
    (void)CloseLocked(fd);  // the failure that led here is the one told
    return JournalFailure{e, writing};
  };
  if (!g_tidied) {
    TidyResult tidy;
    if (Errno e = TidyJournal(fd, tidy)) return fail(e.value, false);
    g_tidied = true;
    if (tidy.replaced) {
      (void)CloseLocked(fd);  // the journal is opened again at once
      g_known = Known();
      if (JournalFailure failed = OpenLocked(fd)) return failed;
    } else if (Errno e = KnowUpTo(fd, tidy)) {
      return fail(e.value, false);
    }
  }
  bool ends_line = true;
  if (Errno e = CatchUp(fd, ends_line)) return fail(e.value, false);
  std::string text = ends_line ? "" : std::string(kTornLineEnd) + "\n";
  for (JournalRecord* record : records) {
    if (record->id == 0) {
      record->id = ++g_known.last_id;
      record->time = time(nullptr);
    }
    text += EncodeRecord(*record);
    text += '\n';
  }
  if (Errno e = AppendAll(fd, text)) return fail(e.value, true);
  if (flush && file_ops::Fsync(fd) != 0) return fail(errno, true);
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) return fail(errno, false);
  // The lines stay locked, by a descriptor of their own, until their
  // outcomes follow; taken while the journal is still ours, so that no
  // other run finds them unlocked in between.
  const int holder_fd = file_ops::Open(kJournalName, O_RDONLY | O_CLOEXEC);
  if (holder_fd < 0) return fail(errno, false);
  short type = F_RDLCK;
  const off_t start = st.st_size - static_cast<off_t>(text.size());
  if (file_ops::RangeLock(holder_fd, false, type, start, static_cast<off_t>(text.size())) != 0) {
    const int e = errno;
    file_ops::Close(holder_fd);
    return fail(e, false);
  }
  g_known.end = st.st_size;
  if (Errno e = CloseLocked(fd)) {
    file_ops::Close(holder_fd);
    return {e.value, true};
  }
  g_holders.push_back({holder_fd, 0});
  const std::size_t holder = g_holders.size() - 1;
  int closed = 0;
  for (JournalRecord* record : records) {
    if (int e = Release(record->id)) closed = e;
    g_holder_of[record->id] = holder;
    ++g_holders[holder].live;
  }
  return {closed, true};
}

uint64_t JournalDevice() { return g_known.set ? static_cast<uint64_t>(g_known.device) : 0; }

JournalFailure FlushRecords() {
  for (auto it = g_holders.rbegin(); it != g_holders.rend(); ++it)
    if (it->fd >= 0) return {file_ops::Fsync(it->fd) == 0 ? 0 : errno, true};
  return {};
}

JournalFailure TidyJournalOnce() {
  if (g_tidied) return {};
  struct stat st;
  if (file_ops::Stat(kJournalName, &st) != 0) {
    if (errno != ENOENT) return {errno, false};
    g_tidied = true;
    return {};
  }
  int fd = -1;
  if (JournalFailure failed = OpenLocked(fd)) return failed;
  TidyResult tidy;
  Errno e = TidyJournal(fd, tidy);
  if (!e) {
    if (tidy.replaced)
      g_known = Known();
    else
      e = KnowUpTo(fd, tidy);
  }
  (void)CloseLocked(fd);  // only read and tidied here: a failed close loses nothing
  if (e) return {e.value, false};
  g_tidied = true;
  return {};
}

JournalFailure SettleRecords(const std::vector<JournalRecord*>& records,
                             const std::vector<std::string>& settled_summaries) {
  if (records.empty()) return {};
  int fd = -1;
  if (JournalFailure failed = OpenLocked(fd)) return failed;
  // Nothing is read here: the change is made, and only a write can fail
  // now. (A line a torn write left unfinished swallows the outcome, which
  // the next run then tells from the files.)
  std::string text;
  for (std::size_t i = 0; i < records.size(); ++i) {
    text += EncodeOutcome(*records[i], i < settled_summaries.size() ? settled_summaries[i] : "");
    text += '\n';
  }
  // Not forced to disk: an outcome lost with the machine is judged again
  // from the files by the next run.
  JournalFailure failure{AppendAll(fd, text).value, true};
  if (Errno e = CloseLocked(fd); e && !failure) failure = {e.value, true};
  for (JournalRecord* record : records)
    if (int e = Release(record->id); e && !failure) failure = {e, true};
  return failure;
}

void ForgetJournalState() {
  for (Holder& holder : g_holders)
    if (holder.fd >= 0) file_ops::Close(holder.fd);
  g_holders.clear();
  g_holder_of.clear();
  g_known = Known();
  g_tidied = false;
}
