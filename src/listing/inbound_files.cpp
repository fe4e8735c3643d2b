#include "listing/inbound_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "platform/dos/dos_name.h"
#include "platform/durable/file_directory.h"
#include "platform/durable/file_moves.h"
#include "platform/durable/file_ownership.h"
#include "platform/durable/file_transactions.h"
#include "platform/seam/file_ops.h"

namespace {

std::string Slashed(const std::string& dir) {
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}

// Whether a name, in any letter case, is in the folder's names.
bool Taken(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& each : names)
    if (SameNameIgnoringCase(each, name)) return true;
  return false;
}

// The name, or the name and the first ".N" that is free.
std::string FreeName(const std::vector<std::string>& names, const std::string& name) {
  for (int n = 0;; ++n) {
    std::string candidate = n == 0 ? name : name + "." + std::to_string(n);
    if (!Taken(names, candidate)) return candidate;
  }
}

}  // namespace

BadMove MoveToBadFolder(const std::string& inbound_dir, const std::string& tic_name,
                        const std::string& payload, const std::string& bad_dir,
                        const std::string& reason_text) {
  BadMove move;
  const std::string in = Slashed(inbound_dir);
  const std::string bad = Slashed(bad_dir);
  auto failed = [&move](const char* step, int err) {
    move.failed = step;
    move.err = err;
    return move;
  };
  struct stat st;
  if (file_ops::Stat(bad.c_str(), &st) != 0) {
    if (errno != ENOENT) return failed("open", errno);
    if (file_ops::MakeDir(bad.c_str(), 0777) != 0 && errno != EEXIST) return failed("create", errno);
    if (Errno e = SyncDirectoryOf(bad.substr(0, bad.size() - 1))) return failed("create", e.value);
  } else if (!S_ISDIR(st.st_mode)) {
    return failed("open", ENOTDIR);
  }
  std::vector<std::string> names;
  if (file_ops::ListDirectory(bad.c_str(), names) != 0) return failed("read", errno);
  // The reason goes under the name the TIC will take. One already there
  // for a name no TIC took is what a killed toss left, and is replaced.
  move.tic_as = FreeName(names, tic_name);
  const ReplaceResult reason =
      ReplaceFile(bad + move.tic_as + kBadReasonSuffix, reason_text, "reason");
  if (!reason.ok()) return failed("write", reason.err.value);
  names.push_back(move.tic_as + kBadReasonSuffix);
  if (!payload.empty() && file_ops::Lstat((in + payload).c_str(), &st) == 0 &&
      S_ISREG(st.st_mode)) {
    for (int tries = 0;; ++tries) {
      move.payload_as = FreeName(names, payload);
      MoveResult moved = MoveFileTo(in + payload, bad + move.payload_as, false);
      if (moved.ok()) break;
      if (moved.placed.failed != PlaceFailure::kNameTaken || tries > 100) {
        move.payload_as.clear();
        return failed("move", moved.placed.err.value);
      }
      names.push_back(move.payload_as);
    }
    names.push_back(move.payload_as);
  }
  for (int tries = 0;; ++tries) {
    MoveResult moved = MoveFileTo(in + tic_name, bad + move.tic_as, false);
    if (moved.ok()) break;
    if (moved.placed.failed != PlaceFailure::kNameTaken || tries > 100)
      return failed("move", moved.placed.err.value);
    names.push_back(move.tic_as);
    move.tic_as = FreeName(names, tic_name);
  }
  return move;
}

Errno WriteReplacedRecord(const std::string& inbound_dir, const std::vector<ReplacedFile>& files) {
  std::string bytes;
  for (const ReplacedFile& file : files) {
    char line[160];
    std::snprintf(line, sizeof line, "%d %" PRIu64 " %" PRIu64 " ", file.area_index + 1,
                  file.device, file.inode);
    bytes += line + file.name + "\n";
  }
  ReplaceResult replaced = ReplaceFile(Slashed(inbound_dir) + kReplacedRecordName, bytes, "toss");
  return replaced.ok() ? Errno() : replaced.err;
}

Errno ReadReplacedRecord(const std::string& inbound_dir, std::vector<ReplacedFile>& files) {
  files.clear();
  const std::string path = Slashed(inbound_dir) + kReplacedRecordName;
  int fd = file_ops::OpenRegular(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Errno(errno == ENOENT ? 0 : errno);
  std::string bytes;
  char block[8192];
  int err = 0;
  for (;;) {
    ssize_t n = file_ops::Read(fd, block, sizeof block);
    if (n < 0) err = errno;
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
    if (bytes.size() > (1u << 24)) break;
  }
  file_ops::Close(fd);
  if (err) return Errno(err);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    int area = 0;
    uint64_t device = 0, inode = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "%d %" SCNu64 " %" SCNu64 " %n", &area, &device, &inode, &used) <
            3 ||
        used <= 0 || area < 1)
      continue;
    std::string name = line.substr(static_cast<std::size_t>(used));
    if (!IsDosName(name)) continue;
    files.push_back({area - 1, UpperDosName(name), device, inode});
  }
  return {};
}

Errno RemoveReplacedRecord(const std::string& inbound_dir) {
  const std::string path = Slashed(inbound_dir) + kReplacedRecordName;
  if (file_ops::Unlink(path.c_str()) != 0) return Errno(errno == ENOENT ? 0 : errno);
  return SyncDirectoryOf(path);
}
