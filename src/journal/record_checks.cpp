/*
 * Judges a journal record by the disk as it stands now. The three part checks recognise a file by
 * device and inode, a copy by its size, and an append by searching the listing's bytes for the
 * whole line. JudgeRecord runs them over listings, files and appends and folds the answers into
 * one state. The checks only read, so judging can be repeated.
 */
#include "journal/record_checks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/seam/file_ops.h"

namespace {

bool Holds(const struct stat& st, const JournalFile& id) {
  return static_cast<uint64_t>(st.st_dev) == id.device && static_cast<uint64_t>(st.st_ino) == id.inode;
}

// The listing's bytes, whole; false where it cannot be read.
bool ReadWhole(const std::string& path, std::string& bytes) {
  const int fd = file_ops::OpenRegular(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = file_ops::Read(fd, block, sizeof block);
    if (n < 0) {
      file_ops::Close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  file_ops::Close(fd);
  return true;
}

}  // namespace

bool ListingPartHappened(const ListingPart& part) {
  if (!part.now.known()) return false;
  struct stat st;
  // The size may have grown: a listing appended to in place keeps its inode, so 900 bytes recorded
  // and 960 now still counts.
  return file_ops::Stat(part.host.c_str(), &st) == 0 && Holds(st, part.now) &&
         st.st_size >= part.now.size;
}

bool FilePartHappened(const FilePart& part) {
  struct stat st;
  switch (part.kind) {
    case FilePart::Kind::kRename:
      return file_ops::Lstat(part.to.c_str(), &st) == 0 && Holds(st, part.file);
    case FilePart::Kind::kCopy:
      // A copy is a new inode, so the recorded identity cannot match it.
      return file_ops::Lstat(part.to.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
             st.st_size == part.file.size;
    case FilePart::Kind::kErase:
      // Another file that has since taken the old name has a different inode, so the erase still
      // counts.
      return !(file_ops::Lstat(part.from.c_str(), &st) == 0 && Holds(st, part.file));
  }
  return false;
}

bool AppendPartHappened(const AppendPart& part) {
  std::string bytes;
  if (!ReadWhole(part.host, bytes)) return false;
  for (std::size_t at = bytes.find(part.line); at != std::string::npos;
       at = bytes.find(part.line, at + 1)) {
    // Only a whole line counts. Looking for "B.ZIP" in "AB.ZIP\r\nB.ZIP\r\n", the hit at 1 follows
    // an 'A' and is refused; the search goes on from 2 and accepts the hit at 8.
    const std::size_t end = at + part.line.size();
    const bool starts = at == 0 || bytes[at - 1] == '\n';
    const bool ends = end == bytes.size() || bytes[end] == '\r' || bytes[end] == '\n';
    if (starts && ends) return true;
  }
  return false;
}

void JudgeRecord(JournalRecord& record) {
  // The order is what gives part_done its meaning: with one listing, two files and one append,
  // index 3 is the append.
  std::vector<bool> done;
  for (const auto& p : record.listings) done.push_back(ListingPartHappened(p));
  for (const auto& p : record.files) done.push_back(FilePartHappened(p));
  for (const auto& p : record.appends) done.push_back(AppendPartHappened(p));
  const bool all = std::all_of(done.begin(), done.end(), [](bool b) { return b; });
  const bool none = std::none_of(done.begin(), done.end(), [](bool b) { return b; });
  record.part_done.clear();
  // With no parts to check, all and none are both true, so this test has to come first.
  if (all) {
    record.state = RecordState::kDone;
  } else if (none) {
    record.state = RecordState::kNotDone;
  } else {
    record.state = RecordState::kPartly;
    record.part_done = std::move(done);
  }
}
