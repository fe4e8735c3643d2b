// Fuzz target for the reader of a DOSBox configuration: the text is parsed
// as given and loaded from a file, and what either mounts must be a drive
// map the DOS path mapping can use. The target works in a folder of its
// own, so give it corpus folders as absolute paths.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/dosbox_conf.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

std::string g_folder;

void RemoveWorkFolder() {
  unlink((g_folder + "/dosbox.conf").c_str());
  rmdir(g_folder.c_str());
}

// A folder of its own, current for the whole run and removed after it,
// with HOME pointing at it.
const std::string& WorkFolder() {
  std::string& folder = g_folder;
  if (!folder.empty()) return folder;
  char pattern[] = "/tmp/orvanto-fuzz-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
  folder = pattern;
  std::atexit(RemoveWorkFolder);
  setenv("HOME", pattern, 1);
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    unsetenv((std::string("ORVANTO_DRIVE_") + letter).c_str());
  return folder;
}

void Put(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

bool SameDrives(const std::vector<DriveMount>& a, const std::vector<DriveMount>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].letter != b[i].letter || a[i].host != b[i].host || a[i].cd_rom != b[i].cd_rom)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = WorkFolder();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int nul_line = 0;
  std::vector<DriveMount> drives = ParseDosboxConf(text, folder, &nul_line);

  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (!text.empty() && text.back() != '\n') ++lines;
  if (nul_line != 0) {
    Check(drives.empty(), "a NUL line mounts nothing");
    Check(nul_line >= 1 && static_cast<std::size_t>(nul_line) <= lines, "NUL line in the text");
    Check(text.find('\0') != std::string_view::npos, "a NUL line holds a NUL");
  }
  bool seen[26] = {};
  for (const DriveMount& d : drives) {
    Check(d.letter >= 'A' && d.letter <= 'Z', "drive letter");
    Check(!seen[d.letter - 'A'], "one mount per letter");
    seen[d.letter - 'A'] = true;
    Check(!d.host.empty() && d.host[0] == '/', "absolute host directory");
    Check(d.host.find('\0') == std::string::npos, "no NUL in a host directory");
    Check(d.host == "/" || d.host.back() != '/', "no trailing slash");
  }
  int again = 0;
  Check(SameDrives(ParseDosboxConf(text, folder, &again), drives) && again == nul_line,
        "the same text, the same map");

  // Loaded from a file the same text gives the same map, or leaves the
  // map as it was when it is refused.
  SetMountedDrives({{'Q', "/before", false}});
  Put("dosbox.conf", data, size);
  std::string error;
  DosCode code = LoadDosboxConf(folder + "/dosbox.conf", error);
  if (nul_line != 0) {
    Check(code && !error.empty(), "a NUL line is refused");
    Check(DriveDirectory('Q') == "/before", "a refused file keeps the map");
  } else {
    Check(!code && error.empty(), "a readable file loads");
    // A file loaded now mounts only the directories that are there.
    std::vector<DriveMount> mountable =
        ParseDosboxConf(text, folder, nullptr, IsMountableDirectory);
    for (const DriveMount& d : mountable) {
      auto same = [&](const DriveMount& m) { return m.letter == d.letter; };
      Check(IsMountableDirectory(d.host), "only directories are mounted");
      Check(std::find_if(drives.begin(), drives.end(), same) != drives.end(),
            "a letter mounted now is one the text mounts");
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      std::string expected;
      for (const DriveMount& d : mountable)
        if (d.letter == letter) expected = d.host;
      Check(DriveDirectory(letter) == expected, "the file maps what the text mounts");
    }
  }
  return 0;
}
