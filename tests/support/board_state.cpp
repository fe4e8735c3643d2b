#include "support/board_state.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

void Gather(const std::string& dir, const std::string& prefix, std::map<std::string, FileState>& out) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (prefix.empty() && name == "SFFILES.BAK") continue;
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    FileState state;
    state.mode = st.st_mode;
    state.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.folder = S_ISDIR(st.st_mode);
    if (state.folder) {
      // A folder's own times change with what goes in and out of it.
      state.modified_ns = 0;
      Gather(entry.path().string(), prefix + name + "/", out);
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      state.bytes = bytes.str();
    }
    out[prefix + name] = state;
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const FileState& state) {
  return out << (state.folder ? "folder" : "file") << " mode " << std::oct << state.mode << std::dec
             << " mtime " << state.modified_ns << " " << state.bytes.size() << " bytes";
}

std::map<std::string, FileState> DirectoryState(const std::string& host_dir) {
  std::map<std::string, FileState> state;
  Gather(host_dir, "", state);
  return state;
}
