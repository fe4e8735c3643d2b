// One read of a directory (DirectoryNames) for looking many names up in it
// the way a DOS path lookup does (PickSpelling), and FileExists's question
// about each, without one scan of the directory per name.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>


#include "platform/dos/dos_dir.h"
#include "platform/dos/dos_path.h"
#include "platform/text.h"

class DirIndex {
 public:
  // Reads the directory named by a DOS path. When it cannot be read (for
  // example one that may be entered but not listed), every question falls
  // back to mapping the whole path, so the answers stay the same; so does
  // a question whose look at the file fails for another reason than its
  // being gone.
  explicit DirIndex(const Text& dos_dir);
  // The same for a directory the caller has mapped already.
  DirIndex(const Text& dos_dir, const MappedPath& mapped);
  ~DirIndex();
  DirIndex(const DirIndex&) = delete;
  DirIndex& operator=(const DirIndex&) = delete;

  // FileExists(dos_dir + name) for a regular file: one of that name that
  // can be opened for reading and writing (one without write permission
  // cannot), and not through a link planted by another user
  // (file_ops::OpenAreaFile). When true, size (and host_path, when given)
  // describe it.
  bool Openable(std::string_view name, uint64_t& size, std::string* host_path = nullptr) const;
  // Drops a host name that was erased, so later lookups no longer find it.
  void Forget(const std::string& host_path);

 private:
  // Whether file_ops::Open(O_RDWR) would open the file: known from its
  // status, or unknown when a look at it failed.
  enum class Access { kGranted, kRefused, kUnknown };
  Access MayUpdate(const std::string& spelling, const struct statx& st) const;
  bool AskTheFile(std::string_view name, uint64_t& size, std::string* host_path) const;

  Text dos_dir_;
  std::string host_dir_;  // ends in '/' (or is empty for the current directory)
  int dir_fd_ = -1;
  bool indexed_ = false;
  bool read_only_fs_ = false;
  bool overrides_ = false;  // root's DAC override
  uid_t euid_ = 0;
  DirectoryNames names_;
};
