#include "services/result_cache.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "platform/seam/file_ops.h"
#include "platform/durable/file_transactions.h"
#include "platform/durable/folder_walk.h"

namespace {

// The file's first line. A file that starts otherwise is of another
// version, or no cache at all.
constexpr std::string_view kHeader = "orvanto-result-cache 1\n";
// A cache larger than this is not read (a damaged length, a runaway file).
constexpr off_t kMaxCacheBytes = off_t{1} << 30;

int64_t ModifiedNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The directory the caches are kept in, ending in '/'; empty when the
// environment names none. A relative XDG_CACHE_HOME is ignored, as the
// XDG rules say.
std::string CacheDirectory() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/orvanto/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/orvanto/";
  return "";
}

// Reads the whole regular file name in the folder open as dir_fd into
// bytes, only while it is the running user's alone. 0 or an errno.
int ReadWholeFile(int dir_fd, const std::string& name, std::string& bytes) {
  int fd = file_ops::OpenAt(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno;
  int err = 0;
  struct stat st;
  if (file_ops::Fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode) || !OwnedAndPrivate(st)) {
    err = EACCES;
  } else if (st.st_size > kMaxCacheBytes) {
    err = EFBIG;
  } else {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = file_ops::Read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        err = errno;
        break;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  file_ops::Close(fd);
  return err;
}

// Exactly 16 hex digits (either case), as a record's checksum is written.
bool ParseHex64(std::string_view digits, uint64_t& value) {
  if (digits.size() != 16) return false;
  value = 0;
  for (char c : digits) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    value = value << 4 | static_cast<uint64_t>(v);
  }
  return true;
}

// A decimal number ending at a space; advances pos past the space.
bool ParseNumber(std::string_view s, std::size_t& pos, uint64_t& value, bool may_be_negative) {
  bool negative = false;
  if (may_be_negative && pos < s.size() && s[pos] == '-') {
    negative = true;
    ++pos;
  }
  const std::size_t start = pos;
  value = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    if (pos - start >= 19) return false;
    value = value * 10 + static_cast<uint64_t>(s[pos++] - '0');
  }
  if (pos == start || pos >= s.size() || s[pos] != ' ') return false;
  ++pos;
  if (negative) value = static_cast<uint64_t>(-static_cast<int64_t>(value));
  return true;
}

// A record: 16 hex digits of XXH3-64 over the body, a space, then the body:
// "DEV INO SIZE MTIME_NS KEY_LENGTH VALUE_LENGTH " KEY VALUE, then '\n'.
std::string Record(dev_t dev, ino_t ino, off_t size, int64_t modified_ns, const std::string& key,
                   const std::string& value) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "%" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " %zu %zu ",
                static_cast<uint64_t>(dev), static_cast<uint64_t>(ino),
                static_cast<int64_t>(size), modified_ns, key.size(), value.size());
  std::string body = numbers;
  body += key;
  body += value;
  char sum[24];
  std::snprintf(sum, sizeof sum, "%016" PRIx64 " ",
                static_cast<uint64_t>(XXH3_64bits(body.data(), body.size())));
  return sum + body + '\n';
}

}  // namespace

ResultCache::ResultCache(std::string name, bool enabled) : enabled_(enabled) {
  if (!enabled_) return;
  const std::string dir = CacheDirectory();
  if (dir.empty() || name.empty()) {
    enabled_ = false;
    return;
  }
  folder_path_ = dir;
  name_ = std::move(name);
  path_ = dir + name_;
  Load();
}

bool ResultCache::Refuse(std::string why) {
  refusal_ = std::move(why);
  enabled_ = false;
  changed_ = false;
  path_.clear();
  entries_.clear();
  folder_ = Folder();
  return false;
}

std::string ResultCache::TakeRefusal() { return std::exchange(refusal_, std::string()); }

bool ResultCache::OpenFolder(bool make_missing) {
  if (!enabled_) return false;
  if (!folder_.is_open()) {
    std::string foreign_link;
    Folder folder;
    if (WalkToFolder(folder_path_, make_missing, folder, &foreign_link) != 0) {
      if (!foreign_link.empty()) return Refuse(foreign_link + " is a symbolic link of another user");
      return false;
    }
    folder_ = std::move(folder);
  }
  // Someone else who may write there could plant what the run believes,
  // or a link that makes it write elsewhere.
  std::string shown = folder_.path();
  if (shown.size() > 1) shown.pop_back();
  const struct stat& dir = folder_.status();
  if (dir.st_uid != geteuid()) return Refuse(shown + " belongs to another user");
  if (!OwnedAndPrivate(dir)) return Refuse(shown + " can be written by others");
  struct stat st;
  if (file_ops::StatAt(folder_.fd(), name_.c_str(), &st) != 0) return errno == ENOENT;
  const std::string file = folder_.path() + name_;
  if (S_ISLNK(st.st_mode)) return Refuse(file + " is a symbolic link");
  if (st.st_uid != geteuid()) return Refuse(file + " belongs to another user");
  if (S_ISREG(st.st_mode) && !OwnedAndPrivate(st)) return Refuse(file + " can be written by others");
  return true;
}

void ResultCache::Load() {
  if (!OpenFolder(false)) return;
  std::string bytes;
  if (ReadWholeFile(folder_.fd(), name_, bytes) != 0) return;
  // Whatever the file holds is replaced by the next save unless it reads
  // back whole.
  changed_ = true;
  if (bytes.compare(0, kHeader.size(), kHeader) != 0) return;
  std::map<FileKey, Entry, std::less<>> read;
  const std::string_view s = bytes;
  std::size_t pos = kHeader.size();
  while (pos < s.size()) {
    // The checksum and the space after it.
    if (s.size() - pos < 17 || s[pos + 16] != ' ') return;
    uint64_t sum = 0;
    if (!ParseHex64(s.substr(pos, 16), sum)) return;
    const std::size_t body = pos + 17;
    std::size_t at = body;
    uint64_t dev, ino, size, modified, key_length, value_length;
    if (!ParseNumber(s, at, dev, false) || !ParseNumber(s, at, ino, false) ||
        !ParseNumber(s, at, size, false) || !ParseNumber(s, at, modified, true) ||
        !ParseNumber(s, at, key_length, false) || !ParseNumber(s, at, value_length, false))
      return;
    if (key_length > s.size() - at || value_length > s.size() - at - key_length) return;
    const std::size_t end_of_body = at + key_length + value_length;
    if (end_of_body >= s.size() || s[end_of_body] != '\n') return;
    if (XXH3_64bits(s.data() + body, end_of_body - body) != sum) return;
    Entry entry;
    entry.size = static_cast<off_t>(size);
    entry.modified_ns = static_cast<int64_t>(modified);
    entry.value.assign(s.substr(at + key_length, value_length));
    // Saved in the map's own order: each record goes at the end, found
    // there without a search; one out of order (a file edited by hand)
    // still lands in its place, a later one of the same file replacing it.
    FileKey file(static_cast<dev_t>(dev), static_cast<ino_t>(ino),
                 std::string(s.substr(at, key_length)));
    if (read.empty() || std::prev(read.end())->first < file)
      read.emplace_hint(read.end(), std::move(file), std::move(entry));
    else
      read[std::move(file)] = std::move(entry);
    pos = end_of_body + 1;
  }
  entries_ = std::move(read);
  changed_ = false;
}

const std::string* ResultCache::Find(const struct stat& st, std::string_view key) const {
  if (!enabled_) return nullptr;
  auto it = entries_.find(FileKey(st.st_dev, st.st_ino, std::string(key)));
  if (it == entries_.end()) return nullptr;
  const Entry& entry = it->second;
  if (entry.size != st.st_size || entry.modified_ns != ModifiedNs(st)) return nullptr;
  return &entry.value;
}

void ResultCache::Put(const struct stat& st, std::string_view key, std::string value) {
  if (!enabled_) return;
  FileKey file(st.st_dev, st.st_ino, std::string(key));
  auto it = entries_.find(file);
  if (it != entries_.end() && it->second.size == st.st_size &&
      it->second.modified_ns == ModifiedNs(st) && it->second.value == value)
    return;
  entries_[std::move(file)] = Entry{st.st_size, ModifiedNs(st), std::move(value)};
  changed_ = true;
}

bool ResultCache::Save() {
  if (!enabled_) return false;
  if (!changed_) return true;
  std::string bytes(kHeader);
  for (const auto& [file, entry] : entries_)
    bytes += Record(std::get<0>(file), std::get<1>(file), entry.size, entry.modified_ns,
                    std::get<2>(file), entry.value);
  if (!OpenFolder(true)) return false;
  if (!ReplaceFileIn(folder_, name_, bytes, "cache", 0600).ok()) return false;
  changed_ = false;
  return true;
}
