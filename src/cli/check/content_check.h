// The content half of --check: which files of the areas checked hold the
// same bytes as another (equal size, equal XXH3-128 hash), across areas and
// within one. Only files of a size that occurs more than once are read,
// and a file hashed on an earlier run, unchanged since, is not read again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_dir.h"
#include "platform/file_identity.h"

// The files of the areas, in the order the check comes to them (area
// order, then name order), held in little room: a board of a million files
// keeps for each its area, its names in one shared block and what the cache
// keys on, and each directory once.
class ContentFiles {
 public:
  // A file of host_dir (a host path ending in '/'), as the scan found it.
  void Add(int area, const std::string& host_dir, const DosDirEntry& file);
  std::size_t size() const { return files_.size(); }

  struct File {
    FileIdentity seen;  // seen.size is its size
    int area = 0;
    uint32_t directory = 0;  // in directories_
    uint32_t name_at = 0;    // in names_: the DOS name, then the host spelling when it differs
    uint8_t name_length = 0, host_length = 0;
  };
  const std::vector<File>& files() const { return files_; }
  std::string_view Name(const File& file) const;
  std::string HostPath(const File& file) const;

 private:
  std::vector<File> files_;
  std::vector<std::string> directories_;
  std::string names_;
};

// A further copy, and the first copy in the check's order.
struct SameContent {
  int area = 0;
  std::string name;
  int first_area = 0;
  std::string first_name;
};

// A file that was to be compared but could not be read: whether it is a
// copy is not known.
struct UnreadableFile {
  int area = 0;
  std::string name;
  std::string host_path;
  int error = 0;  // the errno of what failed
};

// The further copies, in the order of the candidates. Empty files are
// never told apart and not reported; a file that is gone or changes while
// it is read is left out, and one that cannot be read goes to unreadable
// (when given; in the order of the candidates). use_cache: the hashes of
// earlier runs are used and this run's kept (--no-cache: neither). While it
// reads it keeps a progress line on standard error when that is a terminal.
std::vector<SameContent> FindSameContent(const ContentFiles& files, bool use_cache,
                                         std::vector<UnreadableFile>* unreadable = nullptr);
