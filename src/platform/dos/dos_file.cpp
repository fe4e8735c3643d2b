#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dos_errors.h"
#include "platform/dos/dos_path.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/file_ownership.h"
#include "platform/durable/read_stamp.h"
#include "platform/durable/writer_watch.h"
#include "platform/runtime_stop.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;
// Text lines are length-counted strings of at most 255 characters.
constexpr std::size_t kMaxLineLength = 255;
// How far back from the end an append looks for the Ctrl-Z that ends a text.
constexpr off_t kAppendScan = 128;

// A file just created takes the owners every new file of the program gets;
// when they cannot be given it is removed again. None or a DOS code.
DosCode OwnNewFile(int& fd, const std::string& host_path) {
  if (Errno err = GiveNewFileOwnership(fd, host_path)) {
    file_ops::Close(fd);
    fd = -1;
    file_ops::Unlink(host_path.c_str());
    errno = err.value;
    return FromErrno(err);
  }
  return {};
}

// Whether the file holds a CR anywhere from offset on (up to limit, when
// not -1); none or a DOS code.
DosCode ScanForCr(int fd, off_t offset, off_t limit, bool& found) {
  found = false;
  std::vector<char> block(kBufferSize);
  for (;;) {
    std::size_t want = block.size();
    if (limit >= 0) {
      if (offset >= limit) return {};
      want = static_cast<std::size_t>(std::min<off_t>(limit - offset, static_cast<off_t>(want)));
    }
    ssize_t n = file_ops::PRead(fd, block.data(), want, offset);
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) return {};
    if (std::memchr(block.data(), '\r', static_cast<std::size_t>(n))) {
      found = true;
      return {};
    }
    offset += n;
  }
}

char* g_spare_buffer = nullptr;

}  // namespace

void TextReader::KeepBuffer::operator()(char* buffer) const {
  if (g_spare_buffer == nullptr)
    g_spare_buffer = buffer;
  else
    delete[] buffer;
}

DosFile::~DosFile() {
  if (fd_ >= 0) close(fd_);
}

void DosFile::Stop(DosCode code, std::string_view what) const {
  RunTimeStop(code, what, dos_path_, AbsoluteHostPath(host_path_));
}

DosCode DosFile::OpenHost(std::string_view dos_path, int flags, bool area_file, ReadStamp* opened) {
  MappedPath mapped = MapDosPath(dos_path);
  if (mapped.error) {
    dos_path_ = dos_path;
    host_path_ = mapped.host;
    return mapped.error;
  }
  return OpenMapped(dos_path, mapped.host, flags, area_file, mapped.no_link, opened);
}

DosCode DosFile::OpenMapped(std::string_view dos_path, const std::string& host_path, int flags,
                            bool area_file, bool seen_no_link, ReadStamp* opened) {
  dos_path_ = dos_path;
  host_path_ = host_path;
  not_regular_ = false;
  // Read before the open's status is taken, as a stamp needs it.
  const int64_t clock = opened ? CoarseClockNs() : 0;
  struct stat st;
  struct stat* status = opened ? &st : nullptr;
  int fd = area_file ? file_ops::OpenAreaFile(host_path_.c_str(), flags, seen_no_link, status)
                     : file_ops::OpenRegular(host_path_.c_str(), flags, 0666, status);
  if (fd < 0) {
    not_regular_ = errno == file_ops::kNotRegularErrno;
    return DosErrorFromErrno(errno);
  }
  fd_ = fd;
  if (opened) StampFromStatus(st, clock, *opened);
  return {};
}

DosCode DosFile::CloseHost() {
  if (fd_ < 0) return dos_error::kInvalidHandle;
  int fd = fd_;
  fd_ = -1;
  if (file_ops::Close(fd) != 0) return dos_error::kWriteFailure;
  return {};
}

// ---- RecordFile

DosCode RecordFile::Open(std::string_view dos_path, std::size_t record_size) {
  record_size_ = record_size;
  return OpenHost(dos_path, O_RDWR);
}

DosCode RecordFile::OpenForReading(std::string_view dos_path, std::size_t record_size) {
  record_size_ = record_size;
  return OpenHost(dos_path, O_RDONLY);
}

DosCode RecordFile::Create(std::string_view dos_path, std::size_t record_size) {
  record_size_ = record_size;
  return OpenHost(dos_path, O_RDWR | O_CREAT | O_TRUNC);
}

DosCode RecordFile::Read(uint64_t index, void* record) {
  if (fd_ < 0) return dos_error::kInvalidHandle;
  char* p = static_cast<char*>(record);
  std::size_t done = 0;
  off_t offset = static_cast<off_t>(index * record_size_);
  while (done < record_size_) {
    ssize_t n = file_ops::PRead(fd_, p + done, record_size_ - done,
                                offset + static_cast<off_t>(done));
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) return dos_error::kReadPastEnd;
    done += static_cast<std::size_t>(n);
  }
  return {};
}

DosCode RecordFile::ReadRecords(uint64_t first, uint64_t count, void* records, uint64_t& read) {
  read = 0;
  if (fd_ < 0) return dos_error::kInvalidHandle;
  char* p = static_cast<char*>(records);
  const std::size_t total = static_cast<std::size_t>(count * record_size_);
  const off_t offset = static_cast<off_t>(first * record_size_);
  std::size_t done = 0;
  DosCode result;
  while (done < total) {
    ssize_t n = file_ops::PRead(fd_, p + done, total - done, offset + static_cast<off_t>(done));
    if (n < 0) result = DosErrorFromErrno(errno);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  read = done / record_size_;
  return result;
}

DosCode RecordFile::Write(uint64_t index, const void* record) {
  if (fd_ < 0) return dos_error::kInvalidHandle;
  if (file_ops::PWrite(fd_, record, record_size_, static_cast<off_t>(index * record_size_)) < 0)
    return dos_error::kWriteFailure;
  return {};
}

DosCode RecordFile::RecordCount(uint64_t& count) {
  struct stat st;
  if (fd_ < 0) return dos_error::kInvalidHandle;
  if (file_ops::Fstat(fd_, &st) != 0) return DosErrorFromErrno(errno);
  count = static_cast<uint64_t>(st.st_size) / record_size_;
  return {};
}

DosCode RecordFile::Close() { return CloseHost(); }

// ---- TextReader

void TextReader::Reset() {
  hash_ = nullptr;
  hashed_ = 0;
  limit_ = -1;
  consumed_ = 0;
  // Left uninitialised: only what a read put there is ever looked at.
  if (!buffer_)
    buffer_.reset(g_spare_buffer ? std::exchange(g_spare_buffer, nullptr) : new char[kBufferSize]);
  pos_ = end_ = 0;
  eof_ = false;
  ctrl_z_in_buffer_ = true;
  line_end_known_ = false;
  line_end_ = '\r';
}

// A text file is read through a symbolic link only where the rule for an
// area's files lets it be followed: what a listing shows, the command line
// prints and a rewrite carries over is never a file someone else's link
// leads to.
DosCode TextReader::Open(std::string_view dos_path) {
  Reset();
  const DosCode e = OpenHost(dos_path, O_RDONLY, /*area_file=*/true, &opened_);
  if (e) opened_.taken = false;
  return e;
}

DosCode TextReader::Open(std::string_view dos_path, const std::string& host_path, int extra_flags) {
  Reset();
  const DosCode e = OpenMapped(dos_path, host_path, O_RDONLY | extra_flags,
                           /*area_file=*/(extra_flags & O_NOFOLLOW) == 0,
                           /*seen_no_link=*/false, &opened_);
  if (e) opened_.taken = false;
  return e;
}

bool TextReader::TakeOpenedStamp(ReadStamp& stamp) {
  if (!opened_.taken || fd_ < 0 || consumed_ != 0) return false;
  stamp = opened_;
  opened_.taken = false;
  return true;
}

DosCode TextReader::LearnLineEnd() {
  line_end_known_ = true;
  bool have = false;
  if (DosCode e = Fill(have)) return e;
  // Most files show a CR in their first block; only a file without one in
  // it is read on to its end.
  if (std::memchr(buffer_.get() + pos_, '\r', end_ - pos_)) return {};
  bool found = false;
  if (!eof_)
    if (DosCode e = ScanForCr(fd_, consumed_, limit_, found)) return e;
  if (!found) line_end_ = '\n';
  return {};
}

DosCode TextReader::Fill(bool& have) {
  have = pos_ < end_;
  if (have || eof_) return {};
  std::size_t want = kBufferSize;
  if (limit_ >= 0)
    want = static_cast<std::size_t>(std::clamp<off_t>(limit_ - consumed_, 0, static_cast<off_t>(want)));
  ssize_t n = want == 0 ? 0 : file_ops::Read(fd_, buffer_.get(), want);
  if (n < 0) return DosErrorFromErrno(errno);
  consumed_ += n;
  if (hash_ && n > 0) {
    hash_->Add(buffer_.get(), static_cast<std::size_t>(n));
    hashed_ += n;
  }
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  // Most texts hold no Ctrl-Z: looked for once a block, not once a line.
  ctrl_z_in_buffer_ = n > 0 && std::memchr(buffer_.get(), kCtrlZ, end_) != nullptr;
  if (n == 0) eof_ = true;
  have = n > 0;
  return {};
}

DosCode TextReader::ReadLine(std::string& line, bool& at_end) {
  if (fd_ < 0) return dos_error::kInvalidHandle;
  if (!line_end_known_)
    if (DosCode e = LearnLineEnd()) return e;
  // Built in the caller's string, whose room is kept from line to line.
  std::string& text = line;
  text.clear();
  bool have = false;
  for (;;) {
    if (DosCode e = Fill(have)) return e;
    if (!have) break;
    const char* start = buffer_.get() + pos_;
    std::size_t avail = end_ - pos_;
    // The line ends at its line end or at a Ctrl-Z, whichever comes first.
    const void* end = std::memchr(start, line_end_, avail);
    std::size_t i = end ? static_cast<std::size_t>(static_cast<const char*>(end) - start) : avail;
    if (const void* stop = std::memchr(start, kCtrlZ, i))
      i = static_cast<std::size_t>(static_cast<const char*>(stop) - start);
    if (text.size() < kMaxLineLength)
      text.append(start, std::min(i, kMaxLineLength - text.size()));
    pos_ += i;
    if (i < avail) break;
  }
  // A CR ends the line; an LF right after it belongs to the line end. In a
  // file without any CR, an LF ends the line.
  if (have && buffer_[pos_] == line_end_) {
    ++pos_;
    if (line_end_ == '\r') {
      if (DosCode e = Fill(have)) return e;
      if (have && buffer_[pos_] == '\n') ++pos_;
    }
  }
  if (DosCode e = Fill(have)) return e;
  at_end = !have || buffer_[pos_] == kCtrlZ;
  return {};
}

DosCode TextReader::ReadLineView(std::string_view& line, bool& at_end) {
  if (fd_ >= 0 && line_end_known_ && pos_ < end_) {
    const char* start = buffer_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    if (const void* end = std::memchr(start, line_end_, avail)) {
      std::size_t i = static_cast<std::size_t>(static_cast<const char*>(end) - start);
      if (const void* stop = ctrl_z_in_buffer_ ? std::memchr(start, kCtrlZ, i) : nullptr) {
        // The text ends at the Ctrl-Z, which stays unread, as ReadLine
        // leaves it.
        i = static_cast<std::size_t>(static_cast<const char*>(stop) - start);
        pos_ += i;
        line = std::string_view(start, std::min(i, kMaxLineLength));
        at_end = true;
        return {};
      }
      // Past the line end (and the LF after a CR); the byte after it tells
      // whether the file ends. Both must lie in the buffer: a read for them
      // would overwrite the line.
      std::size_t next = i + 1;
      if (next < avail && line_end_ == '\r' && start[next] == '\n') ++next;
      if (next < avail) {
        pos_ += next;
        line = std::string_view(start, std::min(i, kMaxLineLength));
        at_end = start[next] == kCtrlZ;
        return {};
      }
    }
  }
  if (DosCode e = ReadLine(spanning_, at_end)) return e;
  line = spanning_;
  return {};
}

DosCode TextReader::Close() { return CloseHost(); }

// ---- TextWriter

void TextWriter::Begin() {
  buffer_.clear();
  line_end_ = "\r\n";
  append_ = false;
  line_start_ = {};
  last_end_ = 0;
  last_size_ = 0;
  failed_errno_ = Errno();
}

DosCode TextWriter::Failed(Errno err, DosCode code) {
  failed_errno_ = err;
  return code;
}

DosCode TextWriter::Create(std::string_view dos_path) {
  Begin();
  if (DosCode e = OpenHost(dos_path, O_WRONLY | O_CREAT | O_TRUNC)) return Failed(Errno(errno), e);
  return {};
}

DosCode TextWriter::CreateNew(std::string_view dos_path) {
  MappedPath mapped = MapDosPath(dos_path);
  if (!mapped.error) return CreateNew(dos_path, mapped.host);
  Begin();
  dos_path_ = dos_path;
  host_path_ = mapped.host;
  return Failed(mapped.cause, mapped.error);
}

DosCode TextWriter::CreateNew(std::string_view dos_path, const std::string& host_path) {
  Begin();
  if (DosCode e = OpenMapped(dos_path, host_path, O_WRONLY | O_CREAT | O_EXCL))
    return Failed(Errno(errno), e);
  if (DosCode e = OwnNewFile(fd_, host_path_)) return Failed(Errno(errno), e);
  return {};
}

DosCode TextWriter::CreateNewHost(const std::string& host_path, std::string_view shown_as) {
  Begin();
  dos_path_ = shown_as;
  host_path_ = host_path;
  int fd = file_ops::Open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) return Failed(Errno(errno), DosErrorFromErrno(errno));
  fd_ = fd;
  if (DosCode e = OwnNewFile(fd_, host_path_)) return Failed(Errno(errno), e);
  return {};
}

DosCode TextWriter::OpenAppend(std::string_view dos_path) {
  MappedPath mapped = MapDosPath(dos_path);
  if (!mapped.error) return OpenAppend(dos_path, mapped.host);
  Begin();
  dos_path_ = dos_path;
  host_path_ = mapped.host;
  return Failed(mapped.cause, mapped.error);
}

DosCode TextWriter::OpenAppend(std::string_view dos_path, const std::string& host_path) {
  Begin();
  // O_APPEND: each write lands at the end as it is then, also when the
  // host has appended since we looked.
  if (DosCode e = OpenMapped(dos_path, host_path, O_RDWR | O_APPEND))
    return Failed(Errno(errno), e);
  append_ = true;
  return PrepareAppend();
}

DosCode TextWriter::PrepareAppend() {
  off_t end = 0;
  char last = '\n';  // the byte before end; an empty file has nothing to finish
  bool cr = false;
  for (int look = 1;; ++look) {
    struct stat st;
    if (file_ops::Fstat(fd_, &st) != 0) return Failed(Errno(errno), dos_error::kInvalidHandle);
    const off_t size = st.st_size;
    const off_t from = size > kAppendScan ? size - kAppendScan : 0;
    // One byte more than the tail: the one before a Ctrl-Z that starts it.
    const off_t base = from > 0 ? from - 1 : 0;
    char tail[kAppendScan + 1];
    ssize_t n =
        size > base ? file_ops::PRead(fd_, tail, static_cast<std::size_t>(size - base), base) : 0;
    if (n < 0) return Failed(Errno(errno), DosErrorFromErrno(errno));
    off_t cut = -1;
    for (ssize_t i = from - base; i < n; ++i) {
      if (tail[i] == kCtrlZ) {
        cut = base + i;
        break;
      }
    }
    end = cut >= 0 ? cut : base + n;
    last = end > base ? tail[end - base - 1] : '\n';
    cr = std::memchr(tail, '\r', static_cast<std::size_t>(end - base)) != nullptr;
    if (cut >= 0) {
      // A Ctrl-Z ends the text: what stands before it is finished. The cut
      // is made only while the file is as it was read, so that it takes no
      // line the host has just appended with it.
      if (file_ops::Fstat(fd_, &st) != 0) return Failed(Errno(errno), dos_error::kInvalidHandle);
      if (st.st_size == size || look == kLineEndLooks) {
        if (file_ops::Ftruncate(fd_, cut) != 0) return Failed(Errno(errno), dos_error::kWriteFailure);
        break;
      }
    } else if (last == '\n' || look == kLineEndLooks) {
      break;
    }
    // The host may be in the middle of writing.
    PauseMs(kWriterGraceMs);
  }
  // New lines end as the file's own do: a file without any CR was written
  // by a Unix tool and goes on with LF alone; an empty one gets CR LF.
  if (!cr) {
    cr = end == 0;
    if (!cr)
      if (DosCode e = ScanForCr(fd_, 0, -1, cr)) return Failed(Errno(errno), e);
  }
  line_end_ = cr ? "\r\n" : "\n";
  // A line its writer left unfinished is ended before ours begins (a CR
  // alone lacks only its LF).
  if (last != '\n') line_start_ = last == '\r' ? "\n" : line_end_;
  return {};
}

DosCode TextWriter::Append(std::string_view bytes) {
  std::size_t done = 0;
  int err = 0;
  // A short write (the disk filling up, a signal) is followed by another
  // for the rest, which says why when it fails.
  while (done < bytes.size() && err == 0) {
    ssize_t n = file_ops::WriteOnce(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0)
      err = errno;
    else if (n == 0)
      err = ENOSPC;
    else
      done += static_cast<std::size_t>(n);
  }
  // Our last byte written is where the descriptor's offset now stands.
  if (done > 0) {
    last_end_ = lseek(fd_, 0, SEEK_CUR);
    last_size_ = done;
  }
  if (err == 0) {
    line_start_ = {};
    return {};
  }
  // A part of a line is no line: it goes again where it can.
  static_cast<void>(TakeBackLastLine());
  return Failed(Errno(err), dos_error::kWriteFailure);
}

DosCode TextWriter::TakeBackLastLine() {
  if (fd_ < 0 || !append_) return dos_error::kInvalidHandle;
  if (last_size_ == 0) return {};
  struct stat st;
  if (file_ops::Fstat(fd_, &st) != 0) return Failed(Errno(errno), dos_error::kInvalidHandle);
  // A line appended after ours is the host's: it stays, and so does ours.
  if (st.st_size != last_end_ || last_end_ < static_cast<off_t>(last_size_)) return {};
  if (file_ops::Ftruncate(fd_, last_end_ - static_cast<off_t>(last_size_)) != 0)
    return Failed(Errno(errno), dos_error::kWriteFailure);
  last_size_ = 0;
  return {};
}

DosCode TextWriter::Flush() {
  if (fd_ < 0) return dos_error::kInvalidHandle;
  if (buffer_.empty()) return {};
  ssize_t n = file_ops::Write(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return n < 0 ? Failed(Errno(errno), dos_error::kWriteFailure) : DosCode();
}

DosCode TextWriter::WriteBytes(std::string_view bytes) {
  if (fd_ < 0) return dos_error::kInvalidHandle;
  if (append_) return Append(std::string(line_start_).append(bytes));
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) return Flush();
  return {};
}

DosCode TextWriter::WriteLine(std::string_view line) {
  if (fd_ < 0) return dos_error::kInvalidHandle;
  if (append_) return Append(std::string(line_start_).append(line).append(line_end_));
  buffer_.append(line);
  buffer_.append(line_end_);
  if (buffer_.size() >= kBufferSize) return Flush();
  return {};
}

DosCode TextWriter::Sync() {
  if (DosCode e = Flush()) return e;
  if (file_ops::Fsync(fd_) != 0) return Failed(Errno(errno), dos_error::kWriteFailure);
  return {};
}

DosCode TextWriter::Close() {
  DosCode flushed = fd_ >= 0 ? Flush() : dos_error::kInvalidHandle;
  if (fd_ < 0) return flushed;
  DosCode closed = CloseHost();
  // Kept as the writer's failure; the code is answered below.
  if (closed && !flushed) static_cast<void>(Failed(Errno(errno), closed));
  return flushed ? flushed : closed;
}
