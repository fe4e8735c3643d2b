#include "platform/dos_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "platform/dos_errors.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/runtime_stop.h"


int ReadDosDirectory(std::string_view dos_dir, std::vector<DosDirEntry>& files) {
  return ReadDosDirectory(dos_dir, files, nullptr);
}

int ReadDosDirectory(std::string_view dos_dir, std::vector<DosDirEntry>& files,
                     const std::function<bool(std::string_view name)>& wanted) {
  files.clear();
  MappedPath mapped = MapDosPath(dos_dir);
  if (mapped.error) return mapped.error;
  DIR* d = opendir(mapped.host.empty() ? "." : mapped.host.c_str());
  if (!d) return errno == ENOENT ? dos_error::kPathNotFound : DosErrorFromErrno(errno);
  // Upper-case name -> host name; the smallest host spelling is the one a
  // lookup by that name finds (an all upper-case one sorts first).
  std::map<std::string, std::string> names;
  while (dirent* e = readdir(d)) {
    std::string_view name(e->d_name);
    if (!IsDosName(name)) continue;
    std::string up = UpperDosName(name);
    auto it = names.find(up);
    if (it == names.end())
      names.emplace(up, std::string(name));
    else if (name < it->second)
      it->second = std::string(name);
  }
  // Each file is measured relative to the open directory, so a directory
  // of thousands of files costs no walk of its path per file. A link
  // planted by another user shows no file.
  const int dir_fd = dirfd(d);
  files.reserve(names.size());
  for (const auto& [up, host_name] : names) {
    if (wanted && !wanted(up)) continue;
    struct stat st;
    if (file_ops::StatAreaFileAt(dir_fd, mapped.host, host_name.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    files.push_back({up, static_cast<uint64_t>(st.st_size)});
  }
  closedir(d);
  return 0;
}

int RenameFile(std::string_view from, std::string_view to) {
  MappedPath a = MapDosPath(from);
  if (a.error) return a.error;
  MappedPath b = MapDosPath(to);
  if (b.error) return b.error;
  struct stat st;
  if (lstat(a.host.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  // The target name may exist under another spelling of its case.
  if (lstat(b.host.c_str(), &st) == 0) return dos_error::kAccessDenied;
  if (file_ops::Rename(a.host.c_str(), b.host.c_str(), false) != 0)
    return DosErrorFromErrno(errno);
  return 0;
}

int EraseHostFile(std::string_view path) {
  MappedPath mapped = MapDosPath(path);
  if (mapped.error) return mapped.error;
  if (file_ops::Unlink(mapped.host.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

bool SameDrive(std::string_view a, std::string_view b) {
  MappedPath ma = MapDosPath(a);
  MappedPath mb = MapDosPath(b);
  struct stat sa, sb;
  if (ma.error || mb.error) return false;
  if (stat(ma.host.c_str(), &sa) != 0 || stat(mb.host.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev;
}

int DosFileSize(std::string_view path, uint64_t& size) {
  MappedPath mapped = MapDosPath(path);
  if (mapped.error) return mapped.error;
  struct stat st;
  if (stat(mapped.host.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  size = static_cast<uint64_t>(st.st_size);
  return 0;
}
