#include "describe/zip_directory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/seam/file_ops.h"

namespace {

// The records' layouts (APPNOTE 4.3), as the file holds them: little-endian
// fields at fixed offsets.
constexpr char kEndSignature[] = "PK\x05\x06";
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kEndEntries = 10, kEndDirectorySize = 12, kEndDirectoryOffset = 16;
constexpr std::size_t kEndTail = 65535 + kEndBytes;  // the longest comment, then the record
constexpr char kLocatorSignature[] = "PK\x06\x07";
constexpr std::size_t kLocatorBytes = 20, kLocatorEndOffset = 8;
constexpr char kEnd64Signature[] = "PK\x06\x06";
constexpr std::size_t kEnd64Bytes = 56, kEnd64DirectorySize = 40, kEnd64DirectoryOffset = 48;
constexpr char kCentralSignature[] = "PK\x01\x02";
constexpr std::size_t kCentralBytes = 46, kCentralFlags = 8, kCentralUnpacked = 24, kCentralPacked = 20,
                      kCentralNameLength = 28, kCentralExtraLength = 30, kCentralCommentLength = 32,
                      kCentralLocalOffset = 42;
constexpr char kLocalSignature[] = "PK\x03\x04";
constexpr std::size_t kLocalBytes = 30, kLocalFlags = 6;
constexpr uint16_t kZip64Extra = 0x0001;
// General purpose flags: encrypted, and strong encryption.
constexpr uint16_t kEncryptedFlags = 0x0001 | 0x0040;
// No real directory is larger; a claim past it is not read.
constexpr uint64_t kMostDirectory = 64u << 20;

uint64_t Le(const char* p, std::size_t width) {
  uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(p[i]);
  return value;
}

bool ReadAt(int fd, off_t at, std::size_t count, std::string& bytes) {
  if (at < 0) return false;
  bytes.assign(count, '\0');
  return file_ops::PRead(fd, bytes.data(), count, at) == static_cast<ssize_t>(count);
}

struct Directory {
  uint64_t offset = 0, size = 0;  // as the end record says
  off_t start = 0;                // where it lies in the file
};

// The directory as its end record (or its ZIP64 record) places it. A file
// with bytes before its first entry (a self-extractor) has every offset
// shifted by them, as the directory's place shows.
bool FindDirectory(int fd, off_t size, Directory& dir) {
  const std::size_t tail = static_cast<std::size_t>(std::min<off_t>(size, kEndTail));
  std::string bytes;
  if (tail < kEndBytes || !ReadAt(fd, size - static_cast<off_t>(tail), tail, bytes)) return false;
  const std::size_t end = bytes.rfind(std::string(kEndSignature, 4), tail - kEndBytes);
  if (end == std::string::npos) return false;
  const off_t end_at = size - static_cast<off_t>(tail) + static_cast<off_t>(end);
  const char* e = bytes.data() + end;
  dir.size = Le(e + kEndDirectorySize, 4);
  dir.offset = Le(e + kEndDirectoryOffset, 4);
  off_t record_at = end_at;
  if (Le(e + kEndEntries, 2) == 0xffff || dir.size == 0xffffffff || dir.offset == 0xffffffff) {
    std::string locator, end64;
    if (end_at < static_cast<off_t>(kLocatorBytes) ||
        !ReadAt(fd, end_at - static_cast<off_t>(kLocatorBytes), kLocatorBytes, locator) ||
        locator.compare(0, 4, kLocatorSignature, 4) != 0)
      return false;
    const uint64_t end64_offset = Le(locator.data() + kLocatorEndOffset, 8);
    // The locator gives the record's offset unshifted; it lies right before it.
    record_at = end_at - static_cast<off_t>(kLocatorBytes) - static_cast<off_t>(kEnd64Bytes);
    if (!ReadAt(fd, record_at, kEnd64Bytes, end64) || end64.compare(0, 4, kEnd64Signature, 4) != 0) {
      record_at = static_cast<off_t>(end64_offset);
      if (end64_offset > static_cast<uint64_t>(size) || !ReadAt(fd, record_at, kEnd64Bytes, end64) ||
          end64.compare(0, 4, kEnd64Signature, 4) != 0)
        return false;
    }
    dir.size = Le(end64.data() + kEnd64DirectorySize, 8);
    dir.offset = Le(end64.data() + kEnd64DirectoryOffset, 8);
  }
  if (dir.size > kMostDirectory || dir.size > static_cast<uint64_t>(record_at)) return false;
  dir.start = record_at - static_cast<off_t>(dir.size);
  return true;
}

// The local header's offset of a central record, from its ZIP64 field
// where the record holds none of its own.
bool LocalOffset(const char* record, std::string_view extra, uint64_t& offset) {
  offset = Le(record + kCentralLocalOffset, 4);
  if (offset != 0xffffffff) return true;
  while (extra.size() >= 4) {
    const uint64_t id = Le(extra.data(), 2), length = Le(extra.data() + 2, 2);
    if (length > extra.size() - 4) return false;
    if (id == kZip64Extra) {
      std::size_t at = 4;
      for (std::size_t field : {kCentralUnpacked, kCentralPacked})
        if (Le(record + field, 4) == 0xffffffff) at += 8;
      if (at + 8 > 4 + length) return false;
      offset = Le(extra.data() + at, 8);
      return true;
    }
    extra.remove_prefix(4 + length);
  }
  return false;
}

}  // namespace

std::vector<std::string> ZipEntriesFalselyEncrypted(int fd, off_t size) {
  std::vector<std::string> names;
  Directory dir;
  std::string central;
  if (!FindDirectory(fd, size, dir) || !ReadAt(fd, dir.start, static_cast<std::size_t>(dir.size), central))
    return names;
  const off_t shift = dir.start - static_cast<off_t>(dir.offset);
  std::size_t at = 0;
  while (at + kCentralBytes <= central.size() && central.compare(at, 4, kCentralSignature, 4) == 0) {
    const char* record = central.data() + at;
    const std::size_t name_length = Le(record + kCentralNameLength, 2);
    const std::size_t extra_length = Le(record + kCentralExtraLength, 2);
    const std::size_t comment_length = Le(record + kCentralCommentLength, 2);
    const std::size_t next = at + kCentralBytes + name_length + extra_length + comment_length;
    if (next > central.size()) break;
    const std::string name = central.substr(at + kCentralBytes, name_length);
    const std::string_view extra(record + kCentralBytes + name_length, extra_length);
    uint64_t offset = 0;
    std::string local;
    if (!(Le(record + kCentralFlags, 2) & kEncryptedFlags) && LocalOffset(record, extra, offset) &&
        offset <= static_cast<uint64_t>(size) &&
        ReadAt(fd, static_cast<off_t>(offset) + shift, kLocalBytes, local) &&
        local.compare(0, 4, kLocalSignature, 4) == 0 && (Le(local.data() + kLocalFlags, 2) & kEncryptedFlags))
      names.push_back(name);
    at = next;
  }
  return names;
}
