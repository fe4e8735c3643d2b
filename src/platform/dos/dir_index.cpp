#include "platform/dos/dir_index.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos_dir.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_checks.h"
#include "platform/seam/file_ops.h"

namespace {

// Whether the process may read and write any file whatever its permission
// bits (root with its DAC override).
bool OverridesPermissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[0].effective & (1u << CAP_DAC_OVERRIDE)) != 0;
}

}  // namespace

DirIndex::DirIndex(const Text& dos_dir) : DirIndex(dos_dir, MapDosPath(dos_dir.view())) {}

DirIndex::DirIndex(const Text& dos_dir, const MappedPath& mapped) : dos_dir_(dos_dir) {
  if (mapped.error) return;
  host_dir_ = mapped.host;
  if (host_dir_ == ".") host_dir_.clear();
  if (!host_dir_.empty() && host_dir_.back() != '/') host_dir_ += '/';
  dir_fd_ = file_ops::Open(host_dir_.empty() ? "." : host_dir_.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir_fd_ < 0) return;
  // Without knowing whether the file system is read-only, the permission
  // bits cannot answer: every question is then asked of the file itself.
  struct statvfs fs;
  if (file_ops::Fstatvfs(dir_fd_, &fs) != 0) return;
  read_only_fs_ = (fs.f_flag & ST_RDONLY) != 0;
  euid_ = geteuid();
  overrides_ = OverridesPermissions();
  indexed_ = !names_.Read(dir_fd_);
}

DirIndex::~DirIndex() {
  if (dir_fd_ >= 0) close(dir_fd_);
}

// The question asked of the file itself, its whole path mapped.
bool DirIndex::AskTheFile(std::string_view name, uint64_t& size, std::string* host_path) const {
  Text path = dos_dir_ + name;
  if (!FileExists(path)) return false;
  if (DosFileSize(path.view(), size)) return false;
  if (host_path) *host_path = MapDosPath(path.view()).host;
  return true;
}

bool DirIndex::Openable(std::string_view name, uint64_t& size, std::string* host_path) const {
  if (!indexed_) return AskTheFile(name, size, host_path);
  const std::string* spelling = names_.Spelling(name);
  if (!spelling) return false;
  struct statx st;
  if (file_ops::Statx(dir_fd_, spelling->c_str(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW,
                      STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE, &st) != 0) {
    // Gone since the directory was read; a look that failed otherwise
    // tells nothing, and the file itself is asked.
    if (errno == ENOENT) return false;
    return AskTheFile(name, size, host_path);
  }
  if (S_ISLNK(st.stx_mode)) {
    // Asked the way FileExists asks, with the rule for the links on the way.
    const std::string path = host_dir_ + *spelling;
    int fd = file_ops::OpenAreaFile(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    struct stat target;
    const bool measured = file_ops::Fstat(fd, &target) == 0;
    file_ops::Close(fd);
    if (!measured) return false;
    size = static_cast<uint64_t>(target.st_size);
    if (host_path) *host_path = path;
    return true;
  }
  switch (MayUpdate(*spelling, st)) {
    case Access::kRefused:
      return false;
    case Access::kUnknown:
      return AskTheFile(name, size, host_path);
    case Access::kGranted:
      break;
  }
  size = st.stx_size;
  if (host_path) *host_path = host_dir_ + *spelling;
  return true;
}

// The answer file_ops::Open(O_RDWR) would give, from the one status call
// where the permission bits decide it (the owner, or root), else asked.
DirIndex::Access DirIndex::MayUpdate(const std::string& spelling, const struct statx& st) const {
  auto granted = [](bool yes) { return yes ? Access::kGranted : Access::kRefused; };
  // A file without any write permission is read-only, even for root.
  if (!S_ISREG(st.stx_mode) || (st.stx_mode & 0222) == 0 || read_only_fs_) return Access::kRefused;
  constexpr uint64_t kUnwritable = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if ((st.stx_attributes & st.stx_attributes_mask & kUnwritable) != 0) return Access::kRefused;
  if (overrides_) return Access::kGranted;
  // The owner's rights are its permission bits, ACL or none.
  if (st.stx_uid == euid_) return granted((st.stx_mode & 0600) == 0600);
  if (file_ops::FaccessAt(dir_fd_, spelling.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
    return Access::kGranted;
  return errno == EACCES || errno == EROFS || errno == ETXTBSY || errno == ENOENT
             ? Access::kRefused
             : Access::kUnknown;
}

void DirIndex::Forget(const std::string& host_path) {
  if (!indexed_ || host_path.compare(0, host_dir_.size(), host_dir_) != 0) return;
  names_.Forget(host_path.substr(host_dir_.size()));
}
