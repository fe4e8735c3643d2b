#include "intake/tic_checks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "services/file_crc.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos/dos_name.h"
#include "platform/seam/file_ops.h"

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

std::string HexText(uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08" PRIX32, crc);
  return text;
}

TicCheck Fails(TicVerdict verdict, std::string detail = "") {
  return TicCheck{verdict, std::move(detail)};
}

}  // namespace

const char* TicReasonWord(TicVerdict verdict) {
  switch (verdict) {
    case TicVerdict::kPasses:
      return "";
    case TicVerdict::kUnknownArea:
      return "unknown-area";
    case TicVerdict::kBadPassword:
      return "bad-password";
    case TicVerdict::kNot83:
      return "not-8.3";
    case TicVerdict::kWaiting:
      return "waiting";
    case TicVerdict::kNoFile:
      return "no-file";
    case TicVerdict::kSizeMismatch:
      return "size-mismatch";
    case TicVerdict::kCrcMismatch:
      return "crc-mismatch";
    case TicVerdict::kCannotRead:
      return "cannot-read";
  }
  return "";
}

TicCheck CheckTicRoute(const TicFile& tic, const TicAreaMap& map, const TicAreaRoute** route) {
  const TicAreaRoute* found = map.Find(tic.area);
  if (route) *route = found;
  if (!found) return Fails(TicVerdict::kUnknownArea, tic.area);
  if (!found->password.empty() && !(tic.pw && SameNameIgnoringCase(*tic.pw, found->password)))
    return Fails(TicVerdict::kBadPassword);
  // IsDosName already refuses every path, drive and control byte; an area
  // also never takes a file under its listing's own names.
  if (!IsDosName(tic.file) || !IsAreaFile(tic.file)) return Fails(TicVerdict::kNot83, tic.file);
  return {};
}

TicVerdict CheckTicArrival(bool file_present, int64_t tic_time, int64_t now, int hold_days) {
  if (file_present) return TicVerdict::kPasses;
  // A TIC stamped in the future (a clock set wrong) waits until it is old.
  if (now - tic_time < static_cast<int64_t>(hold_days) * kSecondsPerDay)
    return TicVerdict::kWaiting;
  return TicVerdict::kNoFile;
}

TicCheck CheckTicSize(const TicFile& tic, uint64_t file_size) {
  if (!tic.size || *tic.size == file_size) return {};
  return Fails(TicVerdict::kSizeMismatch,
               "Size " + std::to_string(*tic.size) + ", file " + std::to_string(file_size));
}

TicCheck CheckTicCrc(const TicFile& tic, uint32_t file_crc) {
  if (tic.crc == file_crc) return {};
  return Fails(TicVerdict::kCrcMismatch, "Crc " + HexText(tic.crc) + ", file " + HexText(file_crc));
}

const std::string* FindTicPayload(const TicFile& tic, const std::vector<std::string>& inbound_names,
                                  const std::string& tic_name) {
  std::vector<std::string> others;
  others.reserve(inbound_names.size());
  for (const std::string& name : inbound_names)
    if (name != tic_name) others.push_back(name);
  const std::string* picked = PickSpelling(others, tic.file);
  if (!picked) return nullptr;
  for (const std::string& name : inbound_names)
    if (name == *picked) return &name;
  return nullptr;
}

TicPairCheck CheckTicPair(const TicFile& tic, const TicAreaMap& map, const std::string& inbound_dir,
                          const std::vector<std::string>& inbound_names,
                          const std::string& tic_name, int64_t tic_time, int64_t now,
                          int hold_days) {
  TicPairCheck pair;
  // Looked up first, so that a pair refused for its route still names the
  // file that came with it (the name of a directory entry never holds a
  // path, so a hostile File finds nothing).
  const std::string* name = FindTicPayload(tic, inbound_names, tic_name);
  if (name) pair.payload_name = *name;
  pair.check = CheckTicRoute(tic, map, &pair.route);
  if (!pair.check.passes()) return pair;

  int fd = -1;
  struct stat st;
  if (name) {
    std::string path = inbound_dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += *name;
    fd = file_ops::OpenAreaFile(path.c_str(), O_RDONLY, false, &st);
    if (fd < 0 && errno != ENOENT && errno != file_ops::kNotRegularErrno) {
      pair.err = errno;
      pair.check = Fails(TicVerdict::kCannotRead, tic.file);
      return pair;
    }
    if (fd < 0) pair.payload_name.clear();
  }
  if (TicVerdict arrival = CheckTicArrival(fd >= 0, tic_time, now, hold_days);
      arrival != TicVerdict::kPasses) {
    pair.check = Fails(arrival, arrival == TicVerdict::kNoFile ? tic.file : std::string());
    return pair;
  }
  pair.size = static_cast<uint64_t>(st.st_size);
  pair.check = CheckTicSize(tic, pair.size);
  if (pair.check.passes()) {
    pair.err = Crc32OfOpenFile(fd, st.st_size, pair.crc);
    struct stat after;
    if (pair.err == 0 && file_ops::Fstat(fd, &after) != 0)
      pair.err = errno;
    else if (pair.err == 0 && after.st_size != st.st_size)
      pair.err = EAGAIN;
    pair.check =
        pair.err != 0 ? Fails(TicVerdict::kCannotRead, tic.file) : CheckTicCrc(tic, pair.crc);
  }
  file_ops::Close(fd);
  return pair;
}
