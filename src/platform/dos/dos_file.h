// Files as the program uses them: record files of fixed-size records
// (always opened for reading and writing), the text line reader and the
// buffered CR LF text writer. Every operation answers a DOS error code,
// none (false) on success; Stop() turns an unchecked failure into the
// run-time stop, naming the DOS path and the host path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <memory>
#include <string>
#include <vector>

#include <string>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/durable/read_stamp.h"

// What every open file knows about itself, for the run-time report.
class DosFile {
 public:
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();  // an open file is closed without checking

  bool is_open() const { return fd_ >= 0; }
  std::string_view dos_path() const { return dos_path_; }
  const std::string& host_path() const { return host_path_; }
  int fd() const { return fd_; }
  // True when the last open was refused because the path names something
  // other than a regular file (a directory, FIFO, device or socket).
  bool not_regular() const { return not_regular_; }

  // Hands the open descriptor over to the caller, who closes it; the file
  // counts as closed here.
  int TakeFd() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // "Runtime error <code>: <what> <dos path> (<host path>)", then exit.
  [[noreturn]] void Stop(DosCode code, std::string_view what) const;

 protected:
  // Maps the path and opens it with flags, a regular file only and never
  // blocking; none or a DOS code (5 for anything but a regular file).
  // area_file: a file that is only read, opened under the rule for an
  // area's files (a link planted by someone else is refused with 5).
  DosCode OpenHost(std::string_view dos_path, int flags, bool area_file = false,
                   ReadStamp* opened = nullptr);
  // The same for a path the caller has mapped already.
  // seen_no_link: the mapping has just seen that host_path is no link
  // (file_ops::OpenAreaFile). opened (when given) receives the stamp of the
  // file as it was opened (StampFromStatus).
  DosCode OpenMapped(std::string_view dos_path, const std::string& host_path, int flags,
                     bool area_file = false, bool seen_no_link = false,
                     ReadStamp* opened = nullptr);
  DosCode CloseHost();

  int fd_ = -1;
  bool not_regular_ = false;
  std::string dos_path_;
  std::string host_path_;
};

class RecordFile : public DosFile {
 public:
  // Opens an existing file for reading and writing.
  DosCode Open(std::string_view dos_path, std::size_t record_size);
  // Opens an existing file for reading only (a file the program never writes).
  DosCode OpenForReading(std::string_view dos_path, std::size_t record_size);
  // Creates (or empties) the file, opened for reading and writing.
  DosCode Create(std::string_view dos_path, std::size_t record_size);
  // Reads record index; 100 when the file ends before the record does.
  DosCode Read(uint64_t index, void* record);
  // Reads up to count records from record first on in as few reads as the
  // system allows; read tells how many whole records arrived before the
  // file ended or a read failed. None (also at the end of the file) or the
  // DOS code of the failed read.
  DosCode ReadRecords(uint64_t first, uint64_t count, void* records, uint64_t& read);
  DosCode Write(uint64_t index, const void* record);
  // Whole records in the file; a shorter trailing part is not counted.
  DosCode RecordCount(uint64_t& count);
  DosCode Close();

 private:
  std::size_t record_size_ = 1;
};


class TextReader : public DosFile {
 public:
  // Opens for reading only, as text files are.
  DosCode Open(std::string_view dos_path);
  // The same where the caller has mapped dos_path to host_path already;
  // extra_flags may add O_NOFOLLOW.
  DosCode Open(std::string_view dos_path, const std::string& host_path, int extra_flags = 0);
  // Reads the next line (CR ends it, an LF right after the CR is skipped,
  // an LF alone is an ordinary character; at most 255 characters are kept,
  // the rest of the line is skipped). A file that holds no CR at all was
  // written by a Unix tool: there an LF ends a line. at_end tells
  // whether the file ends after this line: at the physical end or at a
  // Ctrl-Z.
  DosCode ReadLine(std::string& line, bool& at_end);
  // The same line as a view, without a copy where the line lies whole in
  // the reader's buffer (a line that spans two reads is copied into the
  // reader's own room): valid until the next read or close.
  DosCode ReadLineView(std::string_view& line, bool& at_end);
  DosCode Close();
  // The stamp of the file as the open found it, before anything was read
  // (StampBeforeRead's, without asking again); once per open, false after
  // the first read or when the open took none.
  bool TakeOpenedStamp(ReadStamp& stamp);
  // From the next read of the file on, adds every byte read to hash (null
  // stops it) and counts them.
  void HashWhatIsRead(ContentHash* hash) {
    hash_ = hash;
    hashed_ = 0;
  }
  off_t bytes_hashed() const { return hashed_; }
  // Reads no further than the first `bytes` bytes of the file, as if it
  // ended there (a file that grows while it is read is read to a length).
  void LimitTo(off_t bytes) { limit_ = bytes; }
  off_t limit() const { return limit_; }  // -1: none

 private:
  void Reset();
  // Makes at least one unread byte available; false at the physical end.
  DosCode Fill(bool& have);
  // Decides, before the first line, which byte ends this file's lines.
  DosCode LearnLineEnd();

  // A reader's buffer goes back to a one-place store for the next reader
  // (a batch opens one per area).
  struct KeepBuffer {
    void operator()(char* buffer) const;
  };
  std::unique_ptr<char[], KeepBuffer> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  bool ctrl_z_in_buffer_ = true;  // a Ctrl-Z may stand between pos_ and end_
  bool line_end_known_ = false;
  char line_end_ = '\r';
  ContentHash* hash_ = nullptr;
  off_t hashed_ = 0;
  off_t limit_ = -1;   // -1: none
  off_t consumed_ = 0;  // bytes read from the file so far
  ReadStamp opened_;  // the open's stamp, until taken
  std::string spanning_;  // ReadLineView's copy of a line that spans two reads
};

class TextWriter : public DosFile {
 public:
  // Creates the file anew, empty.
  DosCode Create(std::string_view dos_path);
  // Creates a file that must not exist yet.
  DosCode CreateNew(std::string_view dos_path);
  // The same where the caller has mapped dos_path to host_path already.
  DosCode CreateNew(std::string_view dos_path, const std::string& host_path);
  // Creates a file that must not exist yet (a host path, not mapped).
  DosCode CreateNewHost(const std::string& host_path, std::string_view shown_as);
  // Opens an existing file for appending, as another writer (the host) may
  // be appending to it at the same time: every line goes to the end of the
  // file as it is when that line is written, in one write. A Ctrl-Z among
  // its last 128 bytes is cut off first (from the first such), so new lines
  // follow the text. A last line without its line end is given a short
  // while to be finished by its writer; the first new line then starts with
  // a line end where it still has none. Lines written end in LF alone when
  // the file holds no CR at all (a Unix tool's file) and is not empty,
  // otherwise in CR LF. is_open() tells a failed open from a failure after it.
  DosCode OpenAppend(std::string_view dos_path);
  // The same where the caller has mapped dos_path to host_path already.
  DosCode OpenAppend(std::string_view dos_path, const std::string& host_path);
  // Writes the text followed by CR LF (or the appended file's own LF). A
  // line that cannot be appended whole is taken out again where nothing
  // follows it.
  DosCode WriteLine(std::string_view line);
  DosCode WriteBytes(std::string_view bytes);
  // Writes out the buffer and forces the file to the disk.
  DosCode Sync();
  // Writes out the buffer and closes; 101 when either fails.
  DosCode Close();
  // After OpenAppend: takes the last line written out of the file again
  // (one that Sync could not force to disk), unless something has been
  // appended after it. None or a DOS code.
  DosCode TakeBackLastLine();
  // The errno of the last failure, 0 when it has none.
  Errno failed_errno() const { return failed_errno_; }

 private:
  DosCode Flush();
  // Finds where appended lines go: cuts a Ctrl-Z, waits for an unfinished
  // line, learns the line end. None or a DOS code.
  DosCode PrepareAppend();
  // Writes bytes at the end of the appended file. None or a DOS code.
  DosCode Append(std::string_view bytes);
  void Begin();
  // Keeps err as the failure's errno and answers code.
  DosCode Failed(Errno err, DosCode code);

  std::string buffer_;
  std::string_view line_end_ = "\r\n";
  bool append_ = false;
  // Put before the first appended line: the line end the file's last line lacks.
  std::string_view line_start_;
  // Where the last appended line ends and how long it is.
  off_t last_end_ = 0;
  std::size_t last_size_ = 0;
  Errno failed_errno_;
};
