#include "platform/dos/dos_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_errors.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/dos_path.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/temp_files.h"
#include "platform/runtime_stop.h"
#include "platform/work_progress.h"


bool IsAreaFile(std::string_view name) {
  if (IsTempName(name) || name == kLongNamesFileName) return false;
  if (SameNameIgnoringCase(name, "SFFILES.BBS") || SameNameIgnoringCase(name, "SFFILES.BAK"))
    return false;
  constexpr std::string_view kNumbered = "SFFILES.";
  if (name.size() > kNumbered.size() &&
      SameNameIgnoringCase(name.substr(0, kNumbered.size()), kNumbered)) {
    for (char c : name.substr(kNumbered.size()))
      if (c < '0' || c > '9') return true;
    return false;
  }
  return true;
}

Errno DirectoryNames::Read(int dir_fd) {
  names_.clear();
  std::vector<std::string> listed;
  if (file_ops::ListOpenDirectory(dir_fd, listed) != 0) return LastErrno();
  names_.reserve(listed.size());
  for (std::string& name : listed) {
    std::string up = UpperDosName(name);
    names_.push_back({std::move(up), std::move(name)});
  }
  std::sort(names_.begin(), names_.end(), [](const Name& a, const Name& b) {
    return a.up != b.up ? a.up < b.up : a.host < b.host;
  });
  return {};
}

std::pair<std::size_t, std::size_t> DirectoryNames::Spellings(std::string_view up) const {
  auto first = std::lower_bound(names_.begin(), names_.end(), up,
                                [](const Name& n, std::string_view u) { return n.up < u; });
  auto last = first;
  while (last != names_.end() && last->up == up) ++last;
  return {static_cast<std::size_t>(first - names_.begin()),
          static_cast<std::size_t>(last - names_.begin())};
}

const std::string* DirectoryNames::Pick(std::size_t first, std::size_t last,
                                        std::string_view name) const {
  // PickSpelling's rule: the exact spelling, else the smallest by bytes of
  // those equal without regard to case, which all of the range are and
  // which the range holds in that order.
  for (std::size_t i = first; i < last; ++i)
    if (names_[i].host == name) return &names_[i].host;
  return first < last ? &names_[first].host : nullptr;
}

const std::string* DirectoryNames::Spelling(std::string_view name) const {
  const auto [first, last] = Spellings(UpperDosName(name));
  return Pick(first, last, name);
}

void DirectoryNames::Forget(const std::string& host_name) {
  const auto [first, last] = Spellings(UpperDosName(host_name));
  for (std::size_t i = first; i < last; ++i)
    if (names_[i].host == host_name) {
      names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

std::vector<std::pair<const std::string*, const std::string*>> DirectoryNames::DosNames() const {
  std::vector<std::pair<const std::string*, const std::string*>> dos;
  for (std::size_t first = 0; first < names_.size();) {
    std::size_t last = first + 1;
    while (last < names_.size() && names_[last].up == names_[first].up) ++last;
    if (IsDosName(names_[first].up))
      dos.emplace_back(&names_[first].up, Pick(first, last, names_[first].up));
    first = last;
  }
  return dos;
}

std::vector<std::string> DirectoryNames::OtherNames() const {
  std::vector<std::string> others;
  for (const Name& name : names_)
    if (!IsDosName(name.up)) others.push_back(name.host);
  std::sort(others.begin(), others.end());
  return others;
}

const DosDirEntry* DosDirectory::Find(std::string_view name) const {
  std::string up = UpperDosName(name);
  auto it = std::lower_bound(files.begin(), files.end(), up,
                             [](const DosDirEntry& f, const std::string& n) { return f.name < n; });
  return it != files.end() && it->name == up ? &*it : nullptr;
}

Errno ScanDosDirectory(const std::string& host_dir, const DosScanWants& wants, DosDirectory& view) {
  view.files.clear();
  view.hidden.clear();
  view.not_regular.clear();
  const char* path = host_dir.empty() ? "." : host_dir.c_str();
  const int dir_fd = file_ops::Open(path, O_RDONLY | O_DIRECTORY);
  if (dir_fd < 0) return LastErrno();
  DirectoryNames names;
  if (Errno e = names.Read(dir_fd)) {
    close(dir_fd);
    return e;
  }
  // A file that is gone meanwhile, or whose links may not be followed, is
  // no file; any other failure to look at one leaves the view unknown.
  int failed = 0;
  auto look = [&](const std::string& host_name, struct stat& st) {
    if (file_ops::StatAreaFileAt(dir_fd, host_dir, host_name.c_str(), &st) == 0)
      return S_ISREG(st.st_mode);
    if (errno != ENOENT && errno != ENOTDIR && errno != EACCES && errno != ELOOP &&
        errno != ENAMETOOLONG && failed == 0)
      failed = errno;
    return false;
  };
  // Each file is measured relative to the open directory, so a directory
  // of thousands of files costs no walk of its path per file. A link
  // planted by another user shows no file.
  const std::vector<std::pair<const std::string*, const std::string*>> dos = names.DosNames();
  view.files.reserve(dos.size());
  uint64_t looked_at = 0;
  for (const auto& [up_name, host] : dos) {
    const std::string& up = *up_name;
    const std::string& host_name = *host;
    ReportProgress(wants.progress, ++looked_at, dos.size());
    if (wants.area_files_only && !IsAreaFile(up)) continue;
    if (wants.wanted && !wants.wanted(up)) continue;
    struct stat st;
    st.st_mode = 0;
    if (!look(host_name, st)) {
      if (failed) break;
      if (wants.not_regular && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) ||
                                 S_ISBLK(st.st_mode)))
        view.not_regular.push_back(up);
      continue;
    }
    view.files.push_back({up, static_cast<uint64_t>(st.st_size), host_name, FileIdentity::Of(st)});
  }
  if (wants.hidden && !failed)
    for (const std::string& name : names.OtherNames()) {
      if (wants.area_files_only && !IsAreaFile(name)) continue;
      struct stat st;
      if (look(name, st)) view.hidden.push_back(name);
      if (failed) break;
    }
  close(dir_fd);
  if (failed) {
    view.files.clear();
    view.hidden.clear();
    view.not_regular.clear();
  }
  return Errno(failed);
}

DosCode ReadDosDirectory(std::string_view dos_dir, std::vector<DosDirEntry>& files) {
  return ReadDosDirectory(dos_dir, files, nullptr);
}

DosCode ReadDosDirectory(std::string_view dos_dir, std::vector<DosDirEntry>& files,
                     const std::function<bool(std::string_view name)>& wanted,
                     WorkProgress* progress) {
  files.clear();
  MappedPath mapped = MapDosPath(dos_dir);
  if (mapped.error) return mapped.error;
  DosScanWants wants;
  wants.wanted = wanted;
  wants.progress = progress;
  DosDirectory view;
  if (Errno e = ScanDosDirectory(mapped.host, wants, view))
    return e == Errno(ENOENT) ? dos_error::kPathNotFound : FromErrno(e);
  files = std::move(view.files);
  return {};
}

DosCode RenameFile(std::string_view from, std::string_view to) {
  MappedPath a = MapDosPath(from);
  if (a.error) return a.error;
  return RenameFile(a, MapDosPath(to));
}

DosCode RenameFile(const MappedPath& a, const MappedPath& b) {
  if (a.error) return a.error;
  if (b.error) return b.error;
  struct stat st;
  if (file_ops::Lstat(a.host.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  // The target name may exist under another spelling of its case.
  if (file_ops::Lstat(b.host.c_str(), &st) == 0) return dos_error::kAccessDenied;
  if (errno != ENOENT) return DosErrorFromErrno(errno);
  if (file_ops::Rename(a.host.c_str(), b.host.c_str(), false) != 0)
    return DosErrorFromErrno(errno);
  return {};
}

DosCode EraseHostFile(std::string_view path) { return EraseHostFile(MapDosPath(path)); }

DosCode EraseHostFile(const MappedPath& mapped) {
  if (mapped.error) return mapped.error;
  if (file_ops::Unlink(mapped.host.c_str()) != 0) return DosErrorFromErrno(errno);
  return {};
}

bool SameDrive(std::string_view a, std::string_view b) {
  return SameDrive(MapDosPath(a), MapDosPath(b));
}

bool SameDrive(const MappedPath& ma, const MappedPath& mb) {
  struct stat sa, sb;
  if (ma.error || mb.error) return false;
  if (file_ops::Stat(ma.host.c_str(), &sa) != 0 || file_ops::Stat(mb.host.c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev;
}

DosCode DosFileSize(std::string_view path, uint64_t& size) {
  MappedPath mapped = MapDosPath(path);
  if (mapped.error) return mapped.error;
  struct stat st;
  if (file_ops::Stat(mapped.host.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  size = static_cast<uint64_t>(st.st_size);
  return {};
}
