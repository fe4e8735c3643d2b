/*
 * Decides whether an area's directory looks like the bare mount point of an absent drive.
 * LooksUnmounted first makes sure no entry has its file in the scan, then asks whether the
 * directory is empty of files, and only if it is not, whether something should be mounted there.
 * That second question weighs the table of mounts against the parent's device, then the journal's
 * last known device against the present one. A table or journal that cannot be read gives no
 * evidence of an absent drive. The table's path is a global read at each call, so a change to it
 * affects later calls.
 */
#include "listing/absent_drive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <set>
#include <sstream>

#include "journal/journal_file.h"
#include "journal/kept_files.h"
#include "listing/entry_file.h"
#include "platform/dos/dos_dir.h"
#include "platform/seam/file_ops.h"

namespace {

std::string g_mounts_file = "/etc/fstab";

// A path without its closing slashes ("/" stays).
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Expects a path without closing slashes: "/mnt/a" gives "/mnt", "/mnt" gives "/", and "FILES"
// gives ".". The climb in NothingMountedOn relies on ending at "/" or ".".
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// fstab writes a blank in a path as \040, and so on.
std::string Unoctal(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Needs three characters after the backslash; the digit check then keeps std::stoi from
    // throwing. "my\040disk" yields octal 040, which is 32, a blank; the skip of 3 and the loop's
    // own step land on 'd'.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::set<std::string> ExpectedMountPoints() {
  std::set<std::string> points;
  const int fd = file_ops::OpenRegular(g_mounts_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return points;
  std::string bytes;
  char block[8192];
  for (;;) {
    const ssize_t n = file_ops::Read(fd, block, sizeof block);
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  file_ops::Close(fd);
  std::istringstream lines(bytes);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, point;
    if (!(fields >> device >> point) || device.empty() || device[0] == '#') continue;
    point = Trimmed(Unoctal(point));
    // Fields such as "none" for swap are not paths. "/" is its own parent, so comparing devices
    // could tell nothing about it.
    if (!point.empty() && point[0] == '/' && point != "/") points.insert(point);
  }
  return points;
}

// A mounted file system normally has another device than the directory above it, so equal devices
// mean nothing is mounted at path. If either cannot be looked at the answer is false, not a guess.
bool SameFileSystemAsParent(const std::string& path, dev_t& device) {
  struct stat self, parent;
  if (file_ops::Stat(path.c_str(), &self) != 0 || file_ops::Stat(ParentOf(path).c_str(), &parent) != 0)
    return false;
  device = self.st_dev;
  return self.st_dev == parent.st_dev;
}

bool Under(const std::string& path, const std::string& dir) {
  // The slash test keeps "/srv/ab/x" from counting as under "/srv/a"; the directory itself does
  // not count either.
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

// The device the journal last saw a file of the directory on; 0 for none.
uint64_t DeviceInJournal(const std::string& dir) {
  JournalContents journal;
  if (ReadJournal(journal)) return 0;
  // Walked from the back so that the latest record with a known device wins. Records not done are
  // passed over, as their parts may not have happened.
  for (auto it = journal.records.rbegin(); it != journal.records.rend(); ++it) {
    const JournalRecord& r = *it;
    if (r.state != RecordState::kDone) continue;
    for (const ListingPart& p : r.listings)
      if (Under(p.host, dir) && p.now.known()) return p.now.device;
    for (const FilePart& p : r.files)
      if (Under(p.from, dir) && p.file.known()) return p.file.device;
  }
  return 0;
}

}  // namespace

void SetExpectedMountsFile(const std::string& path) { g_mounts_file = path; }

std::string UnmountedText(std::size_t files) {
  return "none of its " + std::to_string(files) + (files == 1 ? " file" : " files") +
         " is there; is its drive mounted?";
}

bool NothingMountedOn(const std::string& host_dir) {
  const std::string dir = Trimmed(AbsoluteHostPath(host_dir.empty() ? "." : host_dir));
  const std::set<std::string> points = ExpectedMountPoints();
  // Tries the directory and then each ancestor: for "/mnt/disk/files" also "/mnt/disk" and "/mnt",
  // since the area may lie below the mount point.
  for (std::string at = dir; at != "/" && !at.empty() && at != "."; at = ParentOf(at)) {
    dev_t device = 0;
    if (points.count(at) && SameFileSystemAsParent(at, device)) return true;
  }
  struct stat st;
  if (file_ops::Stat(dir.c_str(), &st) != 0) return false;
  const uint64_t seen = DeviceInJournal(dir);
  // 0 means the journal knows no device, which must not be read as a difference.
  return seen != 0 && seen != static_cast<uint64_t>(st.st_dev);
}

bool HoldsAnyFile(const std::string& host_dir) {
  std::vector<std::string> names;
  // A directory that cannot be listed counts as holding files, so that it is not mistaken for an
  // empty one.
  if (file_ops::ListDirectory(host_dir.empty() ? "." : host_dir.c_str(), names) != 0) return true;
  // Anything but the listing's own files and ORVANTO's temporaries counts,
  // a name DOS cannot show or a link among them; so does a kept folder,
  // which lies on the file system the area's files were on.
  for (const std::string& name : names)
    if (IsAreaFile(name) || name == kKeptFolderName) return true;
  return false;
}

bool LooksUnmounted(const std::vector<std::string_view>& entries, const DirectoryScan& scan,
                    const std::string& host_dir) {
  // Without entries there is nothing to miss, and an unreadable scan cannot show that files are
  // gone.
  if (entries.empty() || !scan.readable) return false;
  for (std::string_view entry : entries)
    if (AreaFile(scan, Text(EntryNameOf(entry))) != nullptr) return false;
  // The table and the journal are read only when files are present, as when a stray file lies in
  // the bare mount point.
  return !HoldsAnyFile(host_dir) || NothingMountedOn(host_dir);
}

bool LooksUnmounted(const std::vector<Text>& entries, const DirectoryScan& scan,
                    const std::string& host_dir) {
  // The views borrow the bytes of entries, which outlives this call.
  std::vector<std::string_view> views;
  views.reserve(entries.size());
  for (const Text& entry : entries) views.push_back(entry.view());
  return LooksUnmounted(views, scan, host_dir);
}
