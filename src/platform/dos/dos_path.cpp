#include "platform/dos/dos_path.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos/dos_name.h"
#include "platform/seam/file_ops.h"
#include "platform/runtime_stop.h"

namespace {

// The drives a DOSBox configuration mounts, indexed by letter - 'A'.
std::vector<DriveMount>& Mounted() {
  static std::vector<DriveMount> mounted(26);
  return mounted;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string Join(const std::string& dir, std::string_view name) {
  if (dir == ".") return std::string(name);
  if (!dir.empty() && dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// True for the errno of a lookup that found nothing there; any other
// failure leaves it unknown whether the name is there.
bool NothingThere(int err) { return err == ENOENT || err == ENOTDIR; }

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A directory's names by their upper-case form, as they were read, and the
// status that tells whether they still are its names.
struct DirectoryView {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t modified_ns = 0, changed_ns = 0;
  std::unordered_map<std::string, std::vector<std::string>> names;
};

int g_view_users = 0;
std::unordered_map<std::string, DirectoryView>& Views() {
  static std::unordered_map<std::string, DirectoryView> views;
  return views;
}

// The names in dir that spell name without regard to case: none, ENOENT when
// the directory is not there (or no directory) to be read, or the errno of
// a look that failed.
Errno SpellingsIn(const std::string& dir, std::string_view name, std::vector<std::string>& spellings) {
  spellings.clear();
  if (g_view_users == 0) {
    std::vector<std::string> names;
    if (file_ops::ListDirectory(dir.c_str(), names) != 0) return Errno(NothingThere(errno) ? ENOENT : errno);
    for (std::string& n : names)
      if (SameNameIgnoringCase(n, name)) spellings.push_back(std::move(n));
    return {};
  }
  // The clock before the status: a change after the status lands in a
  // later tick than the clock, so the times show it.
  timespec clock{};
  clock_gettime(CLOCK_REALTIME_COARSE, &clock);
  struct stat st;
  if (file_ops::Stat(dir.c_str(), &st) != 0) return Errno(NothingThere(errno) ? ENOENT : errno);
  if (!S_ISDIR(st.st_mode)) return Errno(ENOENT);
  auto kept = Views().find(dir);
  const bool fresh = kept != Views().end() && kept->second.device == st.st_dev &&
                     kept->second.inode == st.st_ino &&
                     kept->second.modified_ns == Nanoseconds(st.st_mtim) &&
                     kept->second.changed_ns == Nanoseconds(st.st_ctim);
  if (!fresh) {
    if (kept != Views().end()) Views().erase(kept);
    std::vector<std::string> names;
    if (file_ops::ListDirectory(dir.c_str(), names) != 0) return Errno(NothingThere(errno) ? ENOENT : errno);
    DirectoryView view;
    for (std::string& n : names) view.names[UpperDosName(n)].push_back(std::move(n));
    // Read within the tick of the directory's last change, the names may
    // miss one its times cannot show: they serve this lookup only.
    if (Nanoseconds(clock) <= Nanoseconds(st.st_ctim)) {
      if (auto it = view.names.find(UpperDosName(name)); it != view.names.end())
        spellings = std::move(it->second);
      return {};
    }
    view.device = st.st_dev;
    view.inode = st.st_ino;
    view.modified_ns = Nanoseconds(st.st_mtim);
    view.changed_ns = Nanoseconds(st.st_ctim);
    kept = Views().emplace(dir, std::move(view)).first;
  }
  if (auto it = kept->second.names.find(UpperDosName(name)); it != kept->second.names.end())
    spellings = it->second;
  return {};
}

// The directory's entry that names `name` without regard to case, as
// PickSpelling picks it; the exact spelling is looked for first, and only
// without one is the directory read. None when found, ENOENT when there is
// none, or the errno of a look that failed: a directory whose names cannot
// be read is never taken for one without the name. is_dir tells, when it
// is known without a further look, that the entry is a directory, and
// no_link that it is no symbolic link; dir_gone that the directory itself is
// not there (or no directory) to be read.
Errno FindIgnoringCase(const std::string& dir, std::string_view name, std::string& found,
                     bool& is_dir, bool& no_link, bool* dir_gone = nullptr) {
  struct stat st;
  std::string exact = Join(dir, name);
  is_dir = false;
  no_link = false;
  if (file_ops::Lstat(exact.c_str(), &st) == 0) {
    found = std::string(name);
    is_dir = S_ISDIR(st.st_mode);
    no_link = !S_ISLNK(st.st_mode);
    return {};
  }
  if (!NothingThere(errno)) return LastErrno();
  std::vector<std::string> spellings;
  if (Errno e = SpellingsIn(dir.empty() ? "." : dir, name, spellings)) {
    if (e != Errno(ENOENT)) return e;
    if (dir_gone) *dir_gone = true;
    return Errno(ENOENT);
  }
  const std::string* picked = PickSpelling(spellings, name);
  if (!picked) return Errno(ENOENT);
  found = *picked;
  return {};
}

// The name a file DOS creates gets: upper case for a valid 8.3 name.
std::string CreatedSpelling(std::string_view name) {
  return IsDosName(name) ? UpperDosName(name) : std::string(name);
}

// Mapped directories by the drive's directory and the DOS directory parts,
// while a MappedDirectoryCache lives.
int g_cache_users = 0;
std::unordered_map<std::string, std::string>& DirectoryCache() {
  static std::unordered_map<std::string, std::string> cache;
  return cache;
}

}  // namespace

DirectoryViews::DirectoryViews() { ++g_view_users; }

DirectoryViews::~DirectoryViews() {
  if (--g_view_users == 0) Views().clear();
}

MappedDirectoryCache::MappedDirectoryCache() { ++g_cache_users; }

MappedDirectoryCache::~MappedDirectoryCache() {
  if (--g_cache_users == 0) DirectoryCache().clear();
}

void SetMountedDrives(const std::vector<DriveMount>& drives) {
  std::vector<DriveMount>& mounted = Mounted();
  mounted.assign(26, DriveMount());
  for (const DriveMount& d : drives) {
    char letter = UpperAscii(d.letter);
    if (letter < 'A' || letter > 'Z' || mounted[letter - 'A'].letter) continue;
    mounted[letter - 'A'] = d;
    mounted[letter - 'A'].letter = letter;
  }
}

std::string DriveDirectory(char letter) {
  letter = UpperAscii(letter);
  if (letter < 'A' || letter > 'Z') return std::string();
  std::string variable = std::string("ORVANTO_DRIVE_") + letter;
  const char* base = std::getenv(variable.c_str());
  if (base && *base) return base;
  return Mounted()[letter - 'A'].host;
}

bool IsCdRomDrive(char letter) {
  letter = UpperAscii(letter);
  if (letter < 'A' || letter > 'Z' || !Mounted()[letter - 'A'].cd_rom) return false;
  std::string variable = std::string("ORVANTO_DRIVE_") + letter;
  const char* base = std::getenv(variable.c_str());
  return !base || !*base;
}

bool IsOnCdRomDrive(std::string_view dos_path) {
  return dos_path.size() >= 2 && dos_path[1] == ':' && IsCdRomDrive(dos_path[0]);
}

namespace {

// A DOS path taken apart: the host directory it starts from (a drive's,
// "/" or "."), and its components.
struct DosPathParts {
  DosCode error;
  std::string base;
  bool unix_path = false;
  std::vector<std::string> parts;
};

// A DOS path's "." and ".." are resolved by name, as DOS resolves them:
// ".." at a drive's root stays there, so that no path reaches above the
// directory the drive maps to; at the start of a path without a drive it
// climbs from the current directory, as DOS climbs from its own. A Unix
// path is taken as it is written.
DosPathParts SplitDosPath(std::string_view dos_path, std::string& rest) {
  DosPathParts split;
  rest.assign(dos_path);
  for (char& c : rest)
    if (c == '\\') c = '/';
  bool on_drive = false;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    split.base = DriveDirectory(rest[0]);
    if (split.base.empty()) {
      split.error = dos_error::kPathNotFound;
      return split;
    }
    rest.erase(0, 2);
    on_drive = true;
  } else if (!rest.empty() && rest[0] == '/') {
    split.base = "/";
    split.unix_path = true;
  } else {
    split.base = ".";
  }
  std::vector<std::string>& parts = split.parts;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    std::string part = rest.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    if (!split.unix_path && part == ".") continue;
    if (!split.unix_path && part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (on_drive) continue;
    }
    parts.push_back(std::move(part));
  }
  return split;
}

}  // namespace

MappedPath SpelledAsGiven(std::string_view dos_path) {
  std::string rest;
  DosPathParts split = SplitDosPath(dos_path, rest);
  if (split.error) {
    MappedPath unmapped;
    unmapped.error = split.error;
    unmapped.host = rest;
    return unmapped;
  }
  MappedPath mapped;
  mapped.host = split.base;
  for (const std::string& part : split.parts) mapped.host = Join(mapped.host, part);
  return mapped;
}

MappedPath MapDosPath(std::string_view dos_path) {
  std::string rest;
  DosPathParts split = SplitDosPath(dos_path, rest);
  if (split.error) {
    MappedPath unmapped;
    unmapped.error = split.error;
    unmapped.host = rest;
    return unmapped;
  }
  MappedPath mapped;
  mapped.unix_path = split.unix_path;
  std::string dir = std::move(split.base);
  const bool unix_path = split.unix_path;
  const std::vector<std::string>& parts = split.parts;

  // keys[i]: the drive's directory and parts 0..i, the key of the directory
  // they name in a live cache; mapping starts below the deepest one cached.
  const bool caching = g_cache_users > 0;
  std::vector<std::string> keys;
  std::size_t first = 0;
  if (caching && parts.size() >= 2) {
    keys.resize(parts.size() - 1);
    std::string key = dir;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) keys[i] = key += '/' + parts[i];
    for (std::size_t i = keys.size(); i-- > 0;)
      if (auto it = DirectoryCache().find(keys[i]); it != DirectoryCache().end()) {
        dir = it->second;
        first = i + 1;
        break;
      }
  }

  for (std::size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    // The directory of parts 0..i-1, found by now.
    if (i > first && caching) DirectoryCache().emplace(keys[i - 1], dir);
    if (part == "." || part == "..") {
      dir = Join(dir, part);
      continue;
    }
    std::string found;
    bool is_dir = false, no_link = false;
    const Errno looked = FindIgnoringCase(dir, part, found, is_dir, no_link);
    if (!looked) {
      dir = Join(dir, found);
      if (last) mapped.no_link = no_link;
      if (!last && !is_dir) {
        // A link to a directory, or no directory at all.
        struct stat st;
        const bool looked_at = file_ops::Stat(dir.c_str(), &st) == 0;
        if (!looked_at || !S_ISDIR(st.st_mode)) {
          if (!looked_at && !NothingThere(errno) && errno != ELOOP) mapped.cause = Errno(errno);
          mapped.error = mapped.cause ? FromErrno(mapped.cause) : dos_error::kPathNotFound;
          mapped.host = dir;
          return mapped;
        }
      }
    } else if (looked != Errno(ENOENT)) {
      // The host path is the one asked for, as for a missing directory: a
      // caller that looks there all the same never lands in the directory
      // above it.
      mapped.cause = looked;
      mapped.error = FromErrno(mapped.cause);
      mapped.host = Join(dir, part);
      return mapped;
    } else if (last) {
      // A file DOS creates is named in upper case; a Unix path is kept as given.
      dir = Join(dir, unix_path ? part : CreatedSpelling(part));
    } else {
      mapped.error = dos_error::kPathNotFound;
      mapped.host = Join(dir, part);
      return mapped;
    }
  }
  mapped.host = dir;
  return mapped;
}

MappedPath MapNameIn(const MappedPath& dir, std::string_view name) {
  MappedPath mapped;
  mapped.unix_path = dir.unix_path;
  if (dir.error) {
    mapped.error = dir.error;
    mapped.cause = dir.cause;
    mapped.host = dir.host;
    return mapped;
  }
  std::string found;
  bool is_dir = false, gone = false;
  const Errno looked = FindIgnoringCase(dir.host, name, found, is_dir, mapped.no_link, &gone);
  if (!looked) {
    mapped.host = Join(dir.host, found);
  } else if (looked != Errno(ENOENT)) {
    mapped.cause = looked;
    mapped.error = FromErrno(mapped.cause);
    mapped.host = Join(dir.host, name);
  } else if (gone) {
    // As for a directory missing on the way: the host path names it.
    mapped.error = dos_error::kPathNotFound;
    mapped.host = dir.host;
  } else {
    mapped.host = Join(dir.host, dir.unix_path ? std::string(name) : CreatedSpelling(name));
  }
  return mapped;
}

std::string SpellingAmong(const std::vector<std::string>& names, std::string_view name) {
  const std::string* picked = PickSpelling(names, name);
  return picked ? *picked : CreatedSpelling(name);
}

std::string AbsoluteHostPath(const std::string& host_path) {
  if (!host_path.empty() && host_path[0] == '/') return host_path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return host_path;
  std::string rest = host_path;
  if (rest == ".") return cwd;
  if (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
  std::string base = cwd;
  if (base != "/") base += '/';
  return base + rest;
}
