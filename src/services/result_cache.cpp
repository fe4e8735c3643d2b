#include "services/result_cache.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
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
// bytes, only while it is the running user's alone. None or an errno.
Errno ReadWholeFile(int dir_fd, const std::string& name, std::string& bytes) {
  int fd = file_ops::OpenAt(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return LastErrno();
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
  return Errno(err);
}

// The value of each hex digit (either case); 16 for any other byte.
struct HexDigits {
  uint8_t value[256];
  constexpr HexDigits() : value() {
    for (int c = 0; c < 256; ++c) value[c] = 16;
    for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<uint8_t>(c);
    for (int c = 0; c < 6; ++c) value['a' + c] = value['A' + c] = static_cast<uint8_t>(10 + c);
  }
};
constexpr HexDigits kHexDigits;

// Exactly 16 hex digits (either case), as a record's checksum is written.
bool ParseHex64(std::string_view digits, uint64_t& value) {
  if (digits.size() != 16) return false;
  value = 0;
  unsigned bad = 0;
  for (char c : digits) {
    const uint8_t v = kHexDigits.value[static_cast<unsigned char>(c)];
    bad |= v & 16u;
    value = value << 4 | (v & 15u);
  }
  return bad == 0;
}

// A decimal number of at most 19 digits ending at a space; advances pos
// past the space.
bool ParseNumber(std::string_view s, std::size_t& pos, uint64_t& value, bool may_be_negative) {
  const char* p = s.data() + pos;
  const char* const end = s.data() + s.size();
  const bool negative = may_be_negative && p < end && *p == '-';
  if (negative) ++p;
  const char* const start = p;
  uint64_t number = 0;
  while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
    if (p - start >= 19) return false;
    number = number * 10 + static_cast<uint64_t>(*p++ - '0');
  }
  if (p == start || p >= end || *p != ' ') return false;
  value = negative ? static_cast<uint64_t>(-static_cast<int64_t>(number)) : number;
  pos = static_cast<std::size_t>(p + 1 - s.data());
  return true;
}

// Appends a record: 16 hex digits of XXH3-64 over the body, a space, then
// the body: "DEV INO SIZE MTIME_NS KEY_LENGTH VALUE_LENGTH " KEY VALUE, then
// '\n'.
void AppendRecord(std::string& out, dev_t dev, ino_t ino, off_t size, int64_t modified_ns,
                  std::string_view key, std::string_view value) {
  const std::size_t at = out.size();
  out.append(17, ' ');  // the checksum and its space, filled in below
  char number[24];
  auto put = [&](auto value) {
    out.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, value).ptr - number));
    out += ' ';
  };
  put(static_cast<uint64_t>(dev));
  put(static_cast<uint64_t>(ino));
  put(static_cast<int64_t>(size));
  put(modified_ns);
  put(key.size());
  put(value.size());
  out.append(key);
  out.append(value);
  const uint64_t sum = XXH3_64bits(out.data() + at + 17, out.size() - at - 17);
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) out[at + static_cast<std::size_t>(i)] = kHex[(sum >> (60 - 4 * i)) & 15];
  out += '\n';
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
  records_.clear();
  added_.clear();
  bytes_.clear();
  folder_ = Folder();
  return false;
}

std::string ResultCache::TakeRefusal() { return std::exchange(refusal_, std::string()); }

bool ResultCache::OpenFolder(bool make_missing) {
  if (!enabled_) return false;
  if (!folder_.is_open()) {
    std::string foreign_link;
    Folder folder;
    if (WalkToFolder(folder_path_, make_missing, folder, &foreign_link)) {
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

bool ResultCache::Before(const Record& a, const Record& b) {
  return std::tie(a.device, a.inode, a.key) < std::tie(b.device, b.inode, b.key);
}

void ResultCache::Load() {
  if (!OpenFolder(false)) return;
  if (ReadWholeFile(folder_.fd(), name_, bytes_)) return;
  // Whatever the file holds is replaced by the next save unless it reads
  // back whole.
  changed_ = true;
  const std::string_view s = bytes_;
  if (s.substr(0, kHeader.size()) != kHeader) return;
  // Room for the records a file of this size holds, about: one of the
  // shortest is some 60 bytes.
  records_.reserve(s.size() / 60 + 1);
  bool in_order = true;
  std::size_t pos = kHeader.size();
  while (pos < s.size()) {
    // The checksum and the space after it.
    if (s.size() - pos < 17 || s[pos + 16] != ' ') return records_.clear();
    uint64_t sum = 0;
    if (!ParseHex64(s.substr(pos, 16), sum)) return records_.clear();
    const std::size_t body = pos + 17;
    std::size_t at = body;
    uint64_t dev, ino, size, modified, key_length, value_length;
    if (!ParseNumber(s, at, dev, false) || !ParseNumber(s, at, ino, false) ||
        !ParseNumber(s, at, size, false) || !ParseNumber(s, at, modified, true) ||
        !ParseNumber(s, at, key_length, false) || !ParseNumber(s, at, value_length, false))
      return records_.clear();
    if (key_length > s.size() - at || value_length > s.size() - at - key_length)
      return records_.clear();
    const std::size_t end_of_body = at + key_length + value_length;
    if (end_of_body >= s.size() || s[end_of_body] != '\n') return records_.clear();
    if (XXH3_64bits(s.data() + body, end_of_body - body) != sum) return records_.clear();
    Record record;
    record.device = static_cast<dev_t>(dev);
    record.inode = static_cast<ino_t>(ino);
    record.size = static_cast<off_t>(size);
    record.modified_ns = static_cast<int64_t>(modified);
    record.key = s.substr(at, key_length);
    record.value = s.substr(at + key_length, value_length);
    record.line = s.substr(pos, end_of_body + 1 - pos);
    if (!records_.empty() && !Before(records_.back(), record)) in_order = false;
    records_.push_back(record);
    pos = end_of_body + 1;
  }
  // Saved in this order, a file is read without a sort; one out of order
  // (edited by hand) is sorted, a later record of the same file and key
  // replacing an earlier one.
  if (!in_order) {
    std::stable_sort(records_.begin(), records_.end(), Before);
    std::vector<Record> unique;
    unique.reserve(records_.size());
    for (const Record& record : records_) {
      if (!unique.empty() && !Before(unique.back(), record))
        unique.back() = record;
      else
        unique.push_back(record);
    }
    records_ = std::move(unique);
  }
  changed_ = false;
}

const ResultCache::Record* ResultCache::Read(dev_t device, ino_t inode, std::string_view key) const {
  Record wanted;
  wanted.device = device;
  wanted.inode = inode;
  wanted.key = key;
  auto it = std::lower_bound(records_.begin(), records_.end(), wanted, Before);
  if (it == records_.end() || Before(wanted, *it)) return nullptr;
  return &*it;
}

const std::string* ResultCache::Find(const FileIdentity& seen, std::string_view key) const {
  if (!enabled_) return nullptr;
  off_t size = 0;
  int64_t modified_ns = 0;
  std::string_view value;
  if (auto it = added_.find(AddedLookup(seen.device, seen.inode, key)); it != added_.end()) {
    size = it->second.size;
    modified_ns = it->second.modified_ns;
    value = it->second.value;
  } else if (const Record* record = Read(seen.device, seen.inode, key)) {
    size = record->size;
    modified_ns = record->modified_ns;
    value = record->value;
  } else {
    return nullptr;
  }
  if (size != seen.size || modified_ns != seen.modified_ns) return nullptr;
  found_.assign(value);
  return &found_;
}

void ResultCache::Put(const FileIdentity& seen, std::string_view key, std::string value) {
  if (!enabled_) return;
  auto it = added_.find(AddedLookup(seen.device, seen.inode, key));
  if (it != added_.end()) {
    Added& added = it->second;
    if (added.size == seen.size && added.modified_ns == seen.modified_ns && added.value == value)
      return;
    added = Added{seen.size, seen.modified_ns, std::move(value)};
    changed_ = true;
    return;
  }
  if (const Record* record = Read(seen.device, seen.inode, key))
    if (record->size == seen.size && record->modified_ns == seen.modified_ns &&
        record->value == value)
      return;
  added_.emplace(AddedKey(seen.device, seen.inode, std::string(key)),
                 Added{seen.size, seen.modified_ns, std::move(value)});
  changed_ = true;
}

bool ResultCache::Save() {
  if (!enabled_) return false;
  if (!changed_) return true;
  // The records read and those put, merged in order; a record read goes as
  // it was read, unless one put this run hides it.
  std::string bytes(kHeader);
  std::size_t room = bytes.size();
  for (const Record& record : records_) room += record.line.size();
  for (const auto& [file, added] : added_) room += 80 + std::get<2>(file).size() + added.value.size();
  bytes.reserve(room);
  auto read = records_.begin();
  auto put_record = [&](const AddedKey& file, const Added& added) {
    AppendRecord(bytes, std::get<0>(file), std::get<1>(file), added.size, added.modified_ns,
                 std::get<2>(file), added.value);
  };
  for (const auto& [file, added] : added_) {
    Record as_record;
    as_record.device = std::get<0>(file);
    as_record.inode = std::get<1>(file);
    as_record.key = std::get<2>(file);
    for (; read != records_.end() && Before(*read, as_record); ++read) bytes.append(read->line);
    if (read != records_.end() && !Before(as_record, *read)) ++read;  // hidden by the one put
    put_record(file, added);
  }
  for (; read != records_.end(); ++read) bytes.append(read->line);
  if (!OpenFolder(true)) return false;
  if (!ReplaceFileIn(folder_, name_, bytes, "cache", 0600).ok()) return false;
  changed_ = false;
  return true;
}
