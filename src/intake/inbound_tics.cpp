#include "intake/inbound_tics.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "platform/dos/dos_name.h"
#include "platform/seam/file_ops.h"

bool IsTicName(const std::string& name) {
  return name.size() > 4 && SameNameIgnoringCase(std::string_view(name).substr(name.size() - 4), ".TIC");
}

std::string WithSlash(const std::string& dir) {
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}

Inbound ReadInbound(const std::string& inbound_dir, const TicAreaMap& map, int64_t now,
                    int hold_days) {
  Inbound inbound;
  const std::string dir = WithSlash(inbound_dir);
  if (file_ops::ListDirectory(dir.empty() ? "." : dir.c_str(), inbound.names) != 0) {
    inbound.error = errno;
    inbound.names.clear();
    return inbound;
  }
  for (const std::string& name : inbound.names) {
    if (!IsTicName(name)) continue;
    struct stat st;
    // Only the regular files: a directory or FIFO of that name is no TIC,
    // and a link is read only where the links' rule lets it be (below).
    if (file_ops::Lstat((dir + name).c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    InboundTic tic;
    tic.name = name;
    tic.time = st.st_mtim.tv_sec;
    tic.time_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    inbound.tics.push_back(std::move(tic));
  }
  std::sort(inbound.tics.begin(), inbound.tics.end(),
            [](const InboundTic& a, const InboundTic& b) {
              return a.time_ns != b.time_ns ? a.time_ns < b.time_ns : a.name < b.name;
            });
  // The names by their upper-case form: each TIC looks only among the
  // spellings of its own file's name, however many files INBOUND holds.
  std::unordered_map<std::string, std::vector<std::string>> spellings;
  for (const std::string& name : inbound.names) spellings[UpperDosName(name)].push_back(name);
  const std::vector<std::string> none;
  for (InboundTic& each : inbound.tics) {
    std::string bytes;
    if (const int err = ReadTicBytes(dir + each.name, bytes).value) {
      each.unreadable = err == file_ops::kNotRegularErrno
                            ? std::string("not a regular file")
                            : std::string("cannot be read (") + std::strerror(err) + ")";
      continue;
    }
    TicReading reading = ReadTicFile(bytes);
    if (!reading.tic) {
      each.unreadable = reading.detail;
      continue;
    }
    each.tic = std::move(reading.tic);
    auto found = spellings.find(UpperDosName(each.tic->file));
    each.pair = CheckTicPair(*each.tic, map, dir, found == spellings.end() ? none : found->second,
                             each.name, each.time, now, hold_days);
  }
  return inbound;
}
