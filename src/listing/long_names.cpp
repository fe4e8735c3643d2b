/*
 * Keeps a small text file in a directory that pairs each 8.3 name with a long one. LongNamesBytes
 * and ParseLongNames are the two directions of its format and share one rule for which bytes are
 * escaped. ReadLongNames and WriteLongNames carry those bytes from and to the disk, and the two
 * map builders turn the pairs into look-ups by either name. Nothing is held between calls, so a
 * change means reading the pairs, altering them and writing the whole list back.
 */
#include "listing/long_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/dos_dir.h"
#include "platform/dos/dos_name.h"
#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"

namespace {

// The record's first line: what it is, and the form of the lines after it.
constexpr std::string_view kFirstLine = "ORVANTO long names 1\n";
// Far more than any directory's pairs; a larger file is no record of ours.
constexpr std::size_t kMostBytes = 64u << 20;

// Tab and LF delimit the record and '%' opens an escape, so none may stand raw in a long name.
// Bytes from 128 up pass unchanged, which is why callers convert to unsigned char first.
bool Escaped(unsigned char c) { return c < 32 || c == 127 || c == '%'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The long name of a record line, or false for one that is not written as
// LongNamesBytes writes it.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Two digits must follow: "a%4" has i = 1 and size 3, so 3 >= 3 refuses it, while "%41"
      // passes and gives 4 * 16 + 1 = 65, 'A'.
      if (i + 2 >= text.size()) return false;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (Escaped(c)) {
      return false;
    } else {
      out += static_cast<char>(c);
    }
  }
  // Checked after decoding, since %2F and %00 yield bytes that no single file name can hold.
  return !out.empty() && out.find('/') == std::string::npos && out.find('\0') == std::string::npos;
}

std::string RecordPath(const std::string& host_dir) {
  return host_dir + std::string(kLongNamesFileName);
}

}  // namespace

std::string LongNamesBytes(const std::vector<LongNamePair>& pairs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes(kFirstLine);
  for (const LongNamePair& pair : pairs) {
    bytes += pair.short_name;
    bytes += '\t';
    for (char ch : pair.long_name) {
      const auto c = static_cast<unsigned char>(ch);
      if (!Escaped(c)) {
        bytes += ch;
        continue;
      }
      bytes += '%';
      bytes += kHex[c >> 4];
      bytes += kHex[c & 15];
    }
    bytes += '\n';
  }
  return bytes;
}

std::vector<LongNamePair> ParseLongNames(std::string_view bytes) {
  std::vector<LongNamePair> pairs;
  if (bytes.substr(0, kFirstLine.size()) != kFirstLine) return pairs;
  bytes.remove_prefix(kFirstLine.size());
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // A last line without its end was cut short: it is no pair.
    if (end == std::string_view::npos) break;
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    LongNamePair pair;
    pair.short_name = std::string(line.substr(0, tab));
    // A short name in lower case is passed over, as the map keyed by short names compares them
    // exactly.
    if (!IsDosName(pair.short_name) || UpperDosName(pair.short_name) != pair.short_name) continue;
    if (!Unescape(line.substr(tab + 1), pair.long_name)) continue;
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

Errno ReadLongNames(const std::string& host_dir, std::vector<LongNamePair>& pairs) {
  pairs.clear();
  const std::string path = RecordPath(host_dir);
  const int fd = file_ops::OpenAreaFile(path.c_str(), O_RDONLY);
  // A missing record is the normal case and counts as success with no pairs.
  if (fd < 0) return Errno(errno == ENOENT || errno == ENOTDIR ? 0 : errno);
  std::string bytes;
  char block[16384];
  int err = 0;
  while (bytes.size() <= kMostBytes) {
    const ssize_t n = file_ops::Read(fd, block, sizeof block);
    if (n < 0) {
      // Saved at once, because the Close below may change errno.
      err = errno;
      break;
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  file_ops::Close(fd);
  if (err != 0) return Errno(err);
  pairs = ParseLongNames(bytes);
  return {};
}

ReplaceResult WriteLongNames(const std::string& host_dir, const std::vector<LongNamePair>& pairs) {
  const std::string path = RecordPath(host_dir);
  if (!pairs.empty()) return ReplaceFile(path, LongNamesBytes(pairs), "names");
  ReplaceResult result;
  result.target = path;
  if (file_ops::Unlink(path.c_str()) != 0) {
    // Already absent is the state asked for, and no name was removed that would need a sync.
    if (errno == ENOENT) return result;
    result.failed = ReplaceFailure::kRename;
    result.err = Errno(errno);
    return result;
  }
  if (Errno e = SyncDirectoryOf(path)) {
    result.failed = ReplaceFailure::kSyncDirectory;
    result.err = e;
  }
  return result;
}

LongNameKey LongNameKeyOf(std::string_view name) { return UpperDosName(name); }

std::unordered_map<LongNameKey, std::string> ShortNamesByLongName(
    const std::vector<LongNamePair>& pairs) {
  std::unordered_map<LongNameKey, std::string> by_long;
  // emplace keeps the first pair of a key: after "Notes.text", a later "NOTES.TEXT" changes
  // nothing.
  for (const LongNamePair& pair : pairs) by_long.emplace(LongNameKeyOf(pair.long_name), pair.short_name);
  return by_long;
}

std::unordered_map<std::string, std::string> LongNamesByShortName(const std::string& host_dir) {
  std::unordered_map<std::string, std::string> by_short;
  std::vector<LongNamePair> pairs;
  if (ReadLongNames(host_dir, pairs)) return by_short;
  for (LongNamePair& pair : pairs) {
    struct stat st;
    const std::string path = host_dir + pair.long_name;
    // Only ENOENT shows that the long name is gone; on any other error the pair is left out. Lstat
    // does not follow links, so a dangling link still counts as there.
    if (file_ops::Lstat(path.c_str(), &st) == 0 || errno != ENOENT) continue;
    by_short.emplace(std::move(pair.short_name), std::move(pair.long_name));
  }
  return by_short;
}
