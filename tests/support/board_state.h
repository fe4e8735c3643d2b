// What a directory holds, as an undo must give it back: each name's bytes,
// mode and modification time, hidden names and folders (with what is in
// them) too; the backup every rewrite leaves beside a listing is left out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

struct FileState {
  std::string bytes;  // a folder: empty
  mode_t mode = 0;
  int64_t modified_ns = 0;
  bool folder = false;
  friend bool operator==(const FileState&, const FileState&) = default;
};
std::ostream& operator<<(std::ostream& out, const FileState& state);

// Relative name (in folders "folder/name") -> its state; SFFILES.BAK left out.
std::map<std::string, FileState> DirectoryState(const std::string& host_dir);
