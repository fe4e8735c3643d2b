#include "platform/dos/dosbox_conf.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos_errors.h"
#include "platform/seam/file_ops.h"
#include "platform/runtime_stop.h"

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A command line's words, split at blanks; double quotes group blanks into
// a word and are dropped.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// "mount", "MOUNT.COM", "Z:\MOUNT".
bool IsMountCommand(std::string_view word) {
  std::size_t cut = word.find_last_of(":\\");
  if (cut != std::string_view::npos) word.remove_prefix(cut + 1);
  return SameWord(word, "MOUNT") || SameWord(word, "MOUNT.COM");
}

// Options of MOUNT that take the next word as their value; every other
// word that starts with '-' stands alone.
bool TakesValue(std::string_view option) {
  for (std::string_view o : {"-t", "-label", "-size", "-freesize", "-usecd", "-z", "-o"})
    if (SameWord(option, o)) return true;
  return false;
}

// "c" or "c:" as an upper-case letter, or 0.
char DriveLetter(std::string_view word) {
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return 0;
  char letter = UpperAscii(word[0]);
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

// The home directory of a "~" path: $HOME for "~", that user's entry in the
// password database for "~user"; empty when there is none.
std::string HomeDirectory(const std::string& user) {
  if (user.empty()) {
    const char* home = std::getenv("HOME");
    return home ? home : "";
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  while (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return found && found->pw_dir ? found->pw_dir : "";
}

// The host directory a mount line names, in `host`; false when it names
// none: a "~" or "~user" whose home is not known.
bool HostDirectory(std::string path, const std::string& conf_dir, std::string& host) {
  if (!path.empty() && path[0] == '~') {
    std::size_t slash = path.find('/');
    std::string home = HomeDirectory(path.substr(1, slash == std::string::npos ? std::string::npos
                                                                               : slash - 1));
    if (home.empty()) return false;
    path = home + (slash == std::string::npos ? "" : path.substr(slash));
  }
  if (path.empty() || path[0] != '/') {
    if (path == ".") path.clear();
    else if (path.compare(0, 2, "./") == 0) path.erase(0, 2);
    std::string base = conf_dir;
    if (base.empty() || base.back() != '/') base += '/';
    path = base + path;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  host = path;
  return true;
}

struct MountLine {
  char letter = 0;
  std::string path;
  std::string type = "dir";
  bool unmount = false;
};

bool ParseMountLine(const std::vector<std::string>& words, MountLine& mount) {
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() > 1 && w[0] == '-') {
      if (SameWord(w, "-u")) mount.unmount = true;
      if (TakesValue(w)) {
        if (i + 1 >= words.size()) return false;
        if (SameWord(w, "-t")) mount.type = words[i + 1];
        ++i;
      }
      continue;
    }
    positional.push_back(w);
  }
  if (positional.empty()) return false;
  mount.letter = DriveLetter(positional[0]);
  if (!mount.letter) return false;
  if (mount.unmount) return true;
  // DOSBox takes the second word as the directory and ignores the rest.
  if (positional.size() < 2 || positional[1].empty()) return false;
  mount.path = positional[1];
  return true;
}

}  // namespace

bool IsMountableDirectory(const std::string& host) {
  struct stat st;
  return file_ops::Stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<DriveMount> ParseDosboxConf(std::string_view text, const std::string& conf_dir,
                                        int* nul_line, MountableCheck mountable) {
  std::vector<DriveMount> drives;
  bool in_autoexec = false;
  for (int number = 1; !text.empty(); ++number) {
    std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      std::size_t close = line.find(']');
      in_autoexec = close != std::string_view::npos && SameWord(Trim(line.substr(1, close - 1)), "autoexec");
      continue;
    }
    if (!in_autoexec) continue;
    if (line[0] == '@') line = Trim(line.substr(1));
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    // A host path is handed on as a C string: one cut short at a NUL would
    // mount some other directory than the line names.
    if (line.find('\0') != std::string_view::npos) {
      if (!IsMountCommand(std::string_view(words[0]).substr(0, words[0].find('\0')))) continue;
      if (nul_line) *nul_line = number;
      return {};
    }
    if (!IsMountCommand(words[0])) continue;
    MountLine mount;
    if (!ParseMountLine(words, mount)) continue;
    auto mounted = drives.begin();
    while (mounted != drives.end() && mounted->letter != mount.letter) ++mounted;
    if (mount.unmount) {
      if (mounted != drives.end()) drives.erase(mounted);
      continue;
    }
    if (mounted != drives.end() || SameWord(mount.type, "overlay")) continue;
    DriveMount drive;
    drive.letter = mount.letter;
    // A mount that fails leaves the letter free for a later line.
    if (!HostDirectory(mount.path, conf_dir, drive.host)) continue;
    if (mountable && !mountable(drive.host)) continue;
    drive.cd_rom = SameWord(mount.type, "cdrom");
    drives.push_back(drive);
  }
  return drives;
}

DosCode LoadDosboxConf(const std::string& path, std::string& error) {
  int fd = file_ops::Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = "cannot open DOSBox configuration";
    return DosErrorFromErrno(errno);
  }
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) {
    const DosCode code = DosErrorFromErrno(errno);
    file_ops::Close(fd);
    error = "cannot open DOSBox configuration";
    return code;
  }
  if (!S_ISREG(st.st_mode)) {
    file_ops::Close(fd);
    error = "cannot open DOSBox configuration";
    return dos_error::kAccessDenied;
  }
  const std::string too_large = "DOSBox configuration larger than " +
                                std::to_string(kDosboxConfMaxBytes / (1024 * 1024)) + " MB";
  if (st.st_size > static_cast<off_t>(kDosboxConfMaxBytes)) {
    file_ops::Close(fd);
    error = too_large;
    return dos_error::kAccessDenied;
  }
  // Read to one byte past the limit: a file that grows after the fstat is
  // refused as well.
  std::string text;
  char block[16384];
  while (text.size() <= kDosboxConfMaxBytes) {
    ssize_t n = file_ops::Read(fd, block, sizeof block);
    if (n < 0) {
      DosCode code = DosErrorFromErrno(errno);
      file_ops::Close(fd);
      error = "cannot read DOSBox configuration";
      return code;
    }
    if (n == 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  file_ops::Close(fd);
  if (text.size() > kDosboxConfMaxBytes) {
    error = too_large;
    return dos_error::kAccessDenied;
  }
  std::string absolute = AbsoluteHostPath(path);
  std::size_t slash = absolute.find_last_of('/');
  std::string conf_dir = slash == 0 ? "/" : absolute.substr(0, slash);
  int nul_line = 0;
  std::vector<DriveMount> drives = ParseDosboxConf(text, conf_dir, &nul_line, IsMountableDirectory);
  if (nul_line) {
    error = "NUL byte in mount line " + std::to_string(nul_line) + " of DOSBox configuration";
    return dos_error::kAccessDenied;
  }
  SetMountedDrives(drives);
  error.clear();
  return {};
}

DosCode LoadDosboxConfOfEnvironment(std::string& error, std::string& host_path) {
  const char* conf = std::getenv("ORVANTO_DOSBOX_CONF");
  if (!conf || !*conf) return {};
  DosCode code = LoadDosboxConf(conf, error);
  if (code) host_path = AbsoluteHostPath(conf);
  return code;
}

void LoadDosboxConfFromEnvironment() {
  std::string error, host_path;
  if (DosCode code = LoadDosboxConfOfEnvironment(error, host_path))
    RunTimeStop(code, error, {}, host_path);
}
