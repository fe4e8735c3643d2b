#include "platform/dir_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos_dir.h"
#include "platform/dos_path.h"
#include "platform/file_checks.h"

namespace {

std::string Upper(std::string_view name) {
  std::string up(name);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return up;
}

// The same answer file_ops::Open(O_RDWR) gives, asked without opening: the
// user may read and write it, and a file without any write permission is
// read-only even for root.
bool MayUpdate(int dir_fd, const char* name, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
  return faccessat(dir_fd, name, R_OK | W_OK, AT_EACCESS) == 0;
}

}  // namespace

DirIndex::DirIndex(const Text& dos_dir) : dos_dir_(dos_dir) {
  MappedPath mapped = MapDosPath(dos_dir.view());
  if (mapped.error) return;
  host_dir_ = mapped.host;
  if (host_dir_ == ".") host_dir_.clear();
  if (!host_dir_.empty() && host_dir_.back() != '/') host_dir_ += '/';
  dir_fd_ = open(host_dir_.empty() ? "." : host_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return;
  int listed = dup(dir_fd_);
  DIR* d = listed < 0 ? nullptr : fdopendir(listed);
  if (!d) {
    if (listed >= 0) close(listed);
    return;
  }
  while (dirent* e = readdir(d)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    names_[Upper(name)].emplace_back(name);
  }
  closedir(d);
  indexed_ = true;
}

DirIndex::~DirIndex() {
  if (dir_fd_ >= 0) close(dir_fd_);
}

std::string DirIndex::Spelling(std::string_view name) const {
  auto it = names_.find(Upper(name));
  if (it == names_.end()) return std::string();
  const std::vector<std::string>& spellings = it->second;
  for (const std::string& s : spellings)
    if (s == name) return s;
  return *std::min_element(spellings.begin(), spellings.end());
}

bool DirIndex::Openable(std::string_view name, std::string& host_path, uint64_t& size) const {
  if (!indexed_) {
    Text path = dos_dir_ + name;
    if (!FileExists(path)) return false;
    if (DosFileSize(path.view(), size) != 0) return false;
    host_path = MapDosPath(path.view()).host;
    return true;
  }
  std::string spelling = Spelling(name);
  if (spelling.empty()) return false;
  struct stat st;
  if (fstatat(dir_fd_, spelling.c_str(), &st, 0) != 0) return false;
  if (!MayUpdate(dir_fd_, spelling.c_str(), st)) return false;
  host_path = host_dir_ + spelling;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

void DirIndex::Forget(const std::string& host_path) {
  if (!indexed_ || host_path.compare(0, host_dir_.size(), host_dir_) != 0) return;
  std::string name = host_path.substr(host_dir_.size());
  auto it = names_.find(Upper(name));
  if (it == names_.end()) return;
  std::vector<std::string>& spellings = it->second;
  spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
  if (spellings.empty()) names_.erase(it);
}
