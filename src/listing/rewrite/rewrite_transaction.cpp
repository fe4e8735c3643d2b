#include "listing/rewrite/rewrite_transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "listing/entry_line.h"
#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "listing/listing_journal.h"
#include "platform/durable/backup_file.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos_errors.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/file_copies.h"
#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/file_ownership.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"

namespace {

constexpr std::size_t kWriteBlock = 64 * 1024;
constexpr char kCtrlZ = 26;
constexpr std::size_t kMaxLineLength = 255;

[[noreturn]] void Stop(DosCode code, std::string_view what, std::string_view dos_path,
                       const std::string& host_path) {
  StopRewrites(code, what, dos_path, host_path);
}

// Lines collected in memory and written to fd in large blocks, each block
// hashed (into hash, when given) as it goes.
class LineSink {
 public:
  explicit LineSink(int fd, ContentHash* hash = nullptr) : fd_(fd), hash_(hash) {}
  void Reserve(std::size_t bytes) {
    buffer_.reserve(std::min(bytes, kWriteBlock + kMaxLineLength + 2));
  }
  // None or an errno.
  Errno Line(std::string_view line) {
    buffer_.append(line);
    buffer_.append("\r\n");
    return buffer_.size() >= kWriteBlock ? Flush() : Errno();
  }
  Errno Flush() {
    if (buffer_.empty()) return {};
    ssize_t n = file_ops::Write(fd_, buffer_.data(), buffer_.size());
    if (n >= 0 && hash_) hash_->Add(buffer_.data(), buffer_.size());
    buffer_.clear();
    return n < 0 ? LastErrno() : Errno();
  }

 private:
  int fd_;
  ContentHash* hash_;
  std::string buffer_;
};

bool EndsInLineEnd(std::string_view bytes) {
  return !bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n' || bytes.back() == kCtrlZ);
}

// Compares the old file of a rewrite with the stamp; a failure stops.
void Compare(const NewListing& w, const ReadStamp& stamp, SinceRead& since,
             std::string& appended, ReadStamp& now) {
  if (Errno e = CompareWithStamp(w.watch.fd(), stamp, since, appended, now))
    Stop(FromErrno(e), "cannot read", w.listing_name.view(), w.target_host);
}

// Writes the lines at the end of the new file, still under its temporary
// name, and forces it to disk again.
void CarryIntoNewFile(NewListing& w, const std::vector<Text>& lines) {
  if (lines.empty()) return;
  LineSink sink(w.temp.fd(), &w.written_hash);
  for (const Text& line : lines)
    if (sink.Line(line.view())) Stop(dos_error::kWriteFailure, "cannot write", w.listing_name.view(), w.temp.path());
  if (sink.Flush() || file_ops::Fsync(w.temp.fd()) != 0)
    Stop(dos_error::kWriteFailure, "cannot write", w.listing_name.view(), w.temp.path());
}

// Appends the lines to the new listing in place, as the host appends.
void AppendToPlacedListing(const NewListing& w, const std::vector<Text>& lines) {
  if (lines.empty()) return;
  int fd = file_ops::Open(w.target_host.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) Stop(DosErrorFromErrno(errno), "cannot append to", w.listing_name.view(), w.target_host);
  std::string bytes;
  for (const Text& line : lines) {
    bytes.append(line.view());
    bytes.append("\r\n");
  }
  // One write, so that it cannot interleave with a writer's line.
  if (file_ops::Write(fd, bytes.data(), bytes.size()) < 0 || file_ops::Fsync(fd) != 0) {
    file_ops::Close(fd);
    Stop(dos_error::kWriteFailure, "cannot write", w.listing_name.view(), w.target_host);
  }
  if (file_ops::Close(fd) != 0)
    Stop(dos_error::kWriteFailure, "cannot close", w.listing_name.view(), w.target_host);
}

// DOS refuses to erase a read-only file; the backup is replaced only where
// DOS could erase it.
void RefuseReadOnlyBackup(const Text& backup_name, const std::string& backup_host) {
  struct stat st;
  if (file_ops::Stat(backup_host.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    Stop(DosErrorFromErrno(errno), "cannot open", backup_name.view(), backup_host);
  }
  if (!S_ISREG(st.st_mode)) return;
  if ((st.st_mode & 0222) == 0)
    Stop(dos_error::kAccessDenied, "cannot erase", backup_name.view(), backup_host);
  if (file_ops::Access(backup_host.c_str(), W_OK) != 0)
    Stop(DosErrorFromErrno(errno), "cannot erase", backup_name.view(), backup_host);
}

void Sync(const std::string& host_path, const Text& name) {
  bool opened = true;
  if (Errno e = SyncDirectoryOf(host_path, &opened))
    Stop(opened ? dos_error::kWriteFailure : FromErrno(e), "cannot write", name.view(), host_path);
}

void CloseWatch(NewListing& w) {
  if (w.watch.Close())
    Stop(dos_error::kWriteFailure, "cannot close", w.listing_name.view(), w.target_host);
}

}  // namespace

NewListing WriteNewListing(const Text& listing_name, const Text& backup_name,
                           const std::vector<Text>& header, const ListingTable* entries) {
  std::vector<std::string_view> lines;
  lines.reserve(header.size() + static_cast<std::size_t>(entries ? entries->count() : 0));
  for (const Text& line : header) lines.push_back(line.view());
  if (entries != nullptr)
    for (int i = 1; i <= entries->count(); ++i) lines.push_back((*entries)[i].text.view());
  return WriteNewListing(listing_name, MapDosPath(listing_name.view()), backup_name, lines,
                         nullptr);
}

namespace {

// The length of the directory part of a DOS path, its separator included.
std::size_t DosDirectoryLength(std::string_view dos_path) {
  std::size_t at = dos_path.find_last_of("\\/:");
  return at == std::string_view::npos ? 0 : at + 1;
}

// Busy: another ORVANTO holds the directory; any other failure stops.
bool Lock(DirectoryLock& lock, const std::string& dir, const Text& name) {
  if (lock.Acquire(dir, LockWaitMs())) return true;
  if (errno != EWOULDBLOCK) Stop(DosErrorFromErrno(errno), "cannot open", name.view(), dir);
  return false;
}

}  // namespace

NewListing WriteNewListing(const Text& listing_name, const MappedPath& listing,
                           const Text& backup_name, const std::vector<std::string_view>& lines,
                           const ReadStamp* read_as) {
  NewListing written;
  written.listing_name = listing_name;
  written.backup_name = backup_name;
  if (listing.error) Stop(listing.error, "cannot open", listing_name.view(), listing.host);
  written.listing_host = listing.host;
  // A listing that is a symbolic link is rewritten where it leads.
  if (listing.no_link)
    written.target_host = listing.host;
  else if (Errno e = ResolveRewriteTarget(listing.host, written.target_host))
    Stop(FromErrno(e), "cannot open", listing_name.view(), listing.host);

  const std::string dir = DirectoryPartOf(written.target_host);
  if (!Lock(written.lock, dir, listing_name)) {
    written.busy = true;
    return written;
  }
  std::vector<std::string> names;
  if (Errno e = SweepStaleTemps(dir, written.lock.fd(), &names))
    Stop(FromErrno(e), "cannot read", listing_name.view(), dir);
  // A backup beside the listing is found among the names just listed.
  MappedPath backup;
  std::string_view dos_backup = backup_name.view();
  const std::size_t dos_dir = DosDirectoryLength(dos_backup);
  if (DirectoryPartOf(listing.host) == dir && DosDirectoryLength(listing_name.view()) == dos_dir &&
      listing_name.view().substr(0, dos_dir) == dos_backup.substr(0, dos_dir)) {
    std::string spelling = SpellingAmong(names, dos_backup.substr(dos_dir));
    written.backup_absent = std::find(names.begin(), names.end(), spelling) == names.end();
    backup.host = dir + spelling;
  } else {
    backup = MapDosPath(dos_backup);
  }
  if (backup.error) Stop(backup.error, "cannot open", backup_name.view(), backup.host);
  written.backup_host = backup.host;
  if (!written.backup_absent) RefuseReadOnlyBackup(backup_name, backup.host);
  const std::string backup_dir = DirectoryPartOf(backup.host);
  if (backup_dir != dir) {
    if (!Lock(written.backup_lock, backup_dir, backup_name)) {
      written.lock.Release();
      written.busy = true;
      return written;
    }
    // Only tidying: the backup's own look-up and write below report a
    // directory that cannot be read.
    (void)SweepStaleTemps(backup_dir, written.backup_lock.fd());
  }
  if (Errno e = written.temp.Create(dir, "new", /*dir_locked=*/true))
    Stop(FromErrno(e), "cannot create", listing_name.view(), dir);
  const std::string& temp = written.temp.path();
  LineSink sink(written.temp.fd(), &written.written_hash);
  std::size_t bytes = 0;
  for (std::string_view line : lines) bytes += line.size() + 2;
  sink.Reserve(bytes);
  for (std::string_view line : lines)
    if (sink.Line(line)) Stop(dos_error::kWriteFailure, "cannot write", listing_name.view(), temp);
  if (sink.Flush()) Stop(dos_error::kWriteFailure, "cannot write", listing_name.view(), temp);
  // The host and its other tools go on reading and writing the listing
  // exactly as before.
  if (Errno e = read_as && read_as->taken ? KeepOwnershipOf(*read_as, written.temp.fd())
                                         : KeepOwnershipOf(written.target_host, written.temp.fd()))
    Stop(FromErrno(e), "cannot write", listing_name.view(), temp);
  return written;
}

namespace {

void ForceToDisk(std::vector<NewListing>& written) {
  // One file: its own fsync. Several: one sync of each file system they
  // lie on, far cheaper than one fsync per file and as safe.
  if (written.size() == 1) {
    NewListing& one = written.front();
    if (file_ops::Fsync(one.temp.fd()) != 0)
      Stop(dos_error::kWriteFailure, "cannot write", one.listing_name.view(), one.temp.path());
    return;
  }
  std::vector<dev_t> synced;
  for (NewListing& each : written) {
    // A new file lies beside the file it replaces, whose device the read's
    // stamp knows.
    struct stat st;
    if (each.read_as.taken)
      st.st_dev = each.read_as.device;
    else if (file_ops::Fstat(each.temp.fd(), &st) != 0)
      Stop(DosErrorFromErrno(errno), "cannot write", each.listing_name.view(), each.temp.path());
    if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
    if (file_ops::SyncFs(each.temp.fd()) != 0)
      Stop(dos_error::kWriteFailure, "cannot write", each.listing_name.view(), each.temp.path());
    synced.push_back(st.st_dev);
  }
}

// A stop once the new file is swapped in: what temp.path() names, unless
// it is the new file, is a file of the host's, kept as the backup rather
// than removed with the temporary files.
[[noreturn]] void StopSwapped(NewListing& w, DosCode code, std::string_view what,
                              const std::string& host_path) {
  struct stat at, mine;
  const bool ours = file_ops::Lstat(w.temp.path().c_str(), &at) == 0 &&
                    file_ops::Fstat(w.temp.fd(), &mine) == 0 && at.st_dev == mine.st_dev &&
                    at.st_ino == mine.st_ino;
  // On the way to a stop, which reports the failure that led here. A name
  // that cannot be given back is left as it is, the host's file under it:
  // the stop removes only this process's temporary files.
  if (!ours && w.temp.GiveNameTo(w.backup_host)) w.temp.LeaveName();
  Stop(code, what, w.listing_name.view(), host_path);
}

// Swaps temp.path() and the name once more; a failure stops.
void Swap(NewListing& w) {
  if (Errno e = w.temp.ExchangeWith(w.target_host))
    StopSwapped(w, FromErrno(e), "cannot rename", w.target_host);
}

// Whether temp.path() names the new file (temp.fd()).
bool PathHoldsNewFile(NewListing& w) {
  struct stat at, mine;
  if (file_ops::Lstat(w.temp.path().c_str(), &at) != 0 || file_ops::Fstat(w.temp.fd(), &mine) != 0)
    StopSwapped(w, DosErrorFromErrno(errno), "cannot open", w.temp.path());
  return at.st_dev == mine.st_dev && at.st_ino == mine.st_ino;
}

// With the name swapped away from a file of the host's and temp.path()
// holding another: swaps once more, so that the name holds the host's latest
// again, gives the other the backup's name, and discards the new file.
void KeepTheHostsFiles(NewListing& w) {
  Swap(w);
  if (Errno e = w.temp.GiveNameTo(w.backup_host))
    StopSwapped(w, FromErrno(e), "cannot rename", w.backup_host);
  w.temp.Discard();
  w.swapped = false;
  Sync(w.target_host, w.listing_name);
}

// Gives the name back what temp.path() holds (the file the swap took from
// it) and discards the new file, which the name held. Where the host put
// another file at the name meanwhile, that one goes back there, and the
// one the swap took becomes the backup. Nothing but the new file is ever
// removed.
void SwapBack(NewListing& w) {
  Swap(w);
  if (!PathHoldsNewFile(w)) {
    KeepTheHostsFiles(w);
    return;
  }
  w.temp.Discard();
  w.swapped = false;
  Sync(w.target_host, w.listing_name);
}

// The entries in `lines` less one of each line in `ours`.
std::vector<Text> LinesNotAmong(std::vector<Text> lines, const std::vector<Text>& ours) {
  for (const Text& line : ours) {
    auto at = std::find(lines.begin(), lines.end(), line);
    if (at != lines.end()) lines.erase(at);
  }
  return lines;
}

// Undoes a swap after the host rewrote the old file in place: the name
// gets the old file back, with the lines the host appended to the new file
// meanwhile (not those carried from the old file, which it holds). A new
// file the host rewrote in place, or replaced, is the host's latest and
// stays; the old file is then the backup.
void UndoSwap(NewListing& w) {
  // Writers of the new file that opened it by name finish their lines.
  PauseMs(kWriterGraceMs);
  Swap(w);
  if (!PathHoldsNewFile(w)) {
    // The host replaced the new file: its file goes back to the name.
    KeepTheHostsFiles(w);
    return;
  }
  SinceRead since;
  std::string appended;
  ReadStamp now;
  if (Errno e = CompareWithStamp(w.temp.fd(), w.placed_as, since, appended, now))
    StopSwapped(w, FromErrno(e), "cannot read", w.temp.path());
  if (since == SinceRead::kChanged) {
    // Rewritten by the host after the swap: that is the host's version.
    KeepTheHostsFiles(w);
    return;
  }
  if (since == SinceRead::kAppended) {
    std::vector<Text> lines = LinesNotAmong(EntryLinesIn(appended), w.carried);
    AppendToPlacedListing(w, lines);
  }
  w.temp.Discard();
  w.swapped = false;
  Sync(w.target_host, w.listing_name);
}

// Where the file system cannot swap names: the new file is renamed over
// the old one after a last look that the name still holds the file
// compared (a host's rename in the instant between stays possible).
bool RenameIntoPlace(NewListing& w, Meanwhile policy) {
  const Text& name = w.listing_name;
  struct stat st;
  if (file_ops::Lstat(w.target_host.c_str(), &st) != 0)
    Stop(DosErrorFromErrno(errno), "cannot open", name.view(), w.target_host);
  if (!(st.st_dev == w.expect.device && st.st_ino == w.expect.inode)) {
    if (policy != Meanwhile::kCarryOver) {
      CloseWatch(w);
      w.temp.Discard();
      return false;
    }
    w.changed_meanwhile = true;
  }
  if (Errno e = w.temp.RenameOver(w.target_host)) {
    // A failed close comes after the rename: the new file is in place.
    if (w.temp.is_open()) Stop(FromErrno(e), "cannot rename", name.view(), w.target_host);
    Stop(dos_error::kWriteFailure, "cannot close", name.view(), w.target_host);
  }
  return true;
}

bool PutInPlace(NewListing& w, Meanwhile policy) {
  const Text& name = w.listing_name;
  // Held open (and, where the system grants it, leased) from here until
  // the last writer of the old file has closed it.
  if (Errno e = w.watch.Open(w.target_host))
    Stop(FromErrno(e), "cannot open", name.view(), w.target_host);
  {
    // Without a stamp of what its lines came from, nothing tells which of
    // the file's lines the new file already holds: it counts as changed.
    SinceRead since = SinceRead::kChanged;
    std::string appended;
    ReadStamp now;
    if (w.read_as.taken)
      Compare(w, w.read_as, since, appended, now);
    else if (Errno e = StampOpenFile(w.watch.fd(), now))
      Stop(FromErrno(e), "cannot read", name.view(), w.target_host);
    // A line still being written is waited for where no lease tells us
    // that nobody writes.
    for (int look = 1; since == SinceRead::kAppended && !w.watch.exact() &&
                       !EndsInLineEnd(appended) && look < kLineEndLooks;
         ++look) {
      PauseMs(kWriterGraceMs);
      Compare(w, w.read_as, since, appended, now);
    }
    const bool keep = since == SinceRead::kSame || policy == Meanwhile::kCarryOver ||
                      (policy == Meanwhile::kCarryAppends && since == SinceRead::kAppended);
    if (!keep) {
      CloseWatch(w);
      w.temp.Discard();
      return false;
    }
    if (since == SinceRead::kAppended) CarryIntoNewFile(w, EntryLinesIn(appended));
    if (since == SinceRead::kChanged) w.changed_meanwhile = true;
    w.expect = now;
  }

  // The backup becomes the previous file in one step; where an interrupted
  // rewrite left both names on one file it already is.
  Errno err;
  CopyFailure copy = CopyFailure::kNone;
  switch (MakeBackup(w.target_host, w.backup_host, err, copy, w.backup_absent)) {
    case BackupFailure::kNone: break;
    case BackupFailure::kLink: Stop(FromErrno(err), "cannot rename", name.view(), w.backup_host);
    case BackupFailure::kCopy: Stop(CopyFailureCode(copy, err), "cannot copy", name.view(), w.target_host);
    case BackupFailure::kRename:
      Stop(FromErrno(err), "cannot rename", w.backup_name.view(), w.backup_host);
  }
  // The new file as it takes the name, to tell later what the host wrote
  // to it.
  {
    struct stat st;
    const int64_t clock = CoarseClockNs();
    if (file_ops::Fstat(w.temp.fd(), &st) != 0)
      Stop(DosErrorFromErrno(errno), "cannot write", name.view(), w.temp.path());
    StampFromStatus(st, clock, w.placed_as);
    w.placed_as.hash = w.written_hash.Value();
  }
  if (Errno e = w.temp.ExchangeWith(w.target_host)) {
    if (e == Errno(file_ops::kCannotExchangeErrno)) return RenameIntoPlace(w, policy);
    Stop(FromErrno(e), "cannot rename", name.view(), w.target_host);
  }
  w.swapped = true;
  // The swap took from the name the file compared, unless the host put
  // another one there in the instant between.
  struct stat took;
  if (file_ops::Lstat(w.temp.path().c_str(), &took) != 0)
    StopSwapped(w, DosErrorFromErrno(errno), "cannot open", w.temp.path());
  if (took.st_dev == w.expect.device && took.st_ino == w.expect.inode) return true;
  if (policy != Meanwhile::kCarryOver) {
    CloseWatch(w);
    SwapBack(w);
    return false;
  }
  // The operator's version stays; the host's is the backup, and its
  // writers are watched in place of the file compared.
  w.changed_meanwhile = true;
  CloseWatch(w);
  if (Errno e = w.watch.Open(w.temp.path()))
    StopSwapped(w, FromErrno(e), "cannot open", w.temp.path());
  if (Errno e = StampOpenFile(w.watch.fd(), w.expect))
    StopSwapped(w, FromErrno(e), "cannot read", w.temp.path());
  return true;
}

void SyncPlaced(std::vector<NewListing>& placed) {
  if (placed.size() == 1) {
    const NewListing& one = placed.front();
    Sync(one.target_host, one.listing_name);
    if (DirectoryPartOf(one.backup_host) != DirectoryPartOf(one.target_host))
      Sync(one.backup_host, one.backup_name);
    return;
  }
  std::vector<dev_t> synced;
  for (NewListing& each : placed) {
    if (each.watch.fd() < 0) continue;
    // expect: the old file as PutInPlace looked at it last.
    if (std::find(synced.begin(), synced.end(), each.expect.device) != synced.end()) continue;
    if (file_ops::SyncFs(each.watch.fd()) != 0)
      Stop(dos_error::kWriteFailure, "cannot write", each.listing_name.view(), each.target_host);
    synced.push_back(each.expect.device);
  }
}

// The old file's writers are done: its second name goes (or, where the
// backup is another file, becomes the backup) and the new file is closed.
void FinishPlaced(NewListing& w) {
  CloseWatch(w);
  if (!w.swapped) return;
  if (Errno e = w.temp.GiveNameTo(w.backup_host))
    StopSwapped(w, FromErrno(e), "cannot rename", w.backup_host);
  w.swapped = false;
  // The new file is in place; a close that fails may have lost its bytes.
  if (w.temp.Close())
    Stop(dos_error::kWriteFailure, "cannot close", w.listing_name.view(), w.target_host);
}

struct Late {
  bool carried = false;
  bool undone = false;
};

std::vector<Late> CarryLateAppends(std::vector<NewListing>& placed, Meanwhile policy) {
  std::vector<Late> late(placed.size());
  for (int pass = 1;; ++pass) {
    bool waiting = false;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      NewListing& w = placed[i];
      if (w.watch.fd() < 0) continue;
      // An unbroken lease: nobody has opened the old file for writing
      // since it was compared, so there is nothing to look at.
      if (w.watch.exact() && w.watch.Settled()) {
        FinishPlaced(w);
        continue;
      }
      SinceRead since;
      std::string appended;
      ReadStamp now;
      Compare(w, w.expect, since, appended, now);
      if (since == SinceRead::kAppended && !w.watch.exact() && !EndsInLineEnd(appended) &&
          pass < kLineEndLooks) {
        // Let the writer finish its line first.
        waiting = true;
        continue;
      }
      if (since == SinceRead::kChanged) {
        // Rewritten in place after the swap. Batch work gives the host its
        // file back; a save keeps the operator's version, the backup the
        // host's (and so does a rename where names cannot be swapped).
        if (policy != Meanwhile::kCarryOver && w.swapped) {
          CloseWatch(w);
          UndoSwap(w);
          late[i].undone = true;
          continue;
        }
        w.changed_meanwhile = true;
      }
      if (since == SinceRead::kAppended) {
        std::vector<Text> lines = EntryLinesIn(appended);
        AppendToPlacedListing(w, lines);
        if (!lines.empty()) late[i].carried = true;
        w.carried.insert(w.carried.end(), lines.begin(), lines.end());
      }
      w.expect = now;
      if (w.watch.exact()) continue;  // asked again on the next pass
      if (w.watch.Settled()) {
        FinishPlaced(w);
      } else {
        waiting = true;
      }
    }
    bool open = std::any_of(placed.begin(), placed.end(),
                            [](const NewListing& w) { return w.watch.fd() >= 0; });
    if (!open) break;
    if (waiting) PauseMs(kWriterGraceMs);
  }
  return late;
}

}  // namespace

std::vector<Placed> PutListingsInPlace(std::vector<NewListing>& written, Meanwhile policy) {
  std::vector<Placed> result(written.size());
  if (written.empty()) return result;
  // No new file shows before the journal says what it changes: a batch's
  // records go to disk with its new files, one file's are forced alone.
  const bool batch = written.size() > 1;
  WriteRewriteRecords(written, !batch);
  ForceToDisk(written);
  if (batch) ForceRewriteRecords(written);
  std::vector<NewListing> placed;
  std::vector<std::size_t> at;
  placed.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (!PutInPlace(written[i], policy)) continue;
    result[i].placed = true;
    placed.push_back(std::move(written[i]));
    at.push_back(i);
  }
  SyncPlaced(placed);
  const std::vector<Late> late = CarryLateAppends(placed, policy);
  for (std::size_t k = 0; k < placed.size(); ++k) {
    result[at[k]].carried_late = late[k].carried;
    if (late[k].undone) result[at[k]].placed = false;
    written[at[k]] = std::move(placed[k]);
  }
  std::vector<bool> in_place(result.size());
  for (std::size_t i = 0; i < result.size(); ++i) in_place[i] = result[i].placed;
  SettleRewriteRecords(written, in_place);
  return result;
}

void StopRewrites(DosCode code, std::string_view what, std::string_view dos_path,
                  const std::string& host_path) {
  RemoveAllTemps();
  RunTimeStop(code, what, dos_path, AbsoluteHostPath(host_path));
}

DosCode CopyFailureCode(CopyFailure failure, Errno err) {
  if (failure == CopyFailure::kWrite || failure == CopyFailure::kNoSpace) return dos_error::kWriteFailure;
  return FromErrno(err);
}
