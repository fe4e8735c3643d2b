#include "describe/gzip_stream.h"

#include <zlib.h>

#include <cstring>
#include <memory>

#include "platform/seam/file_ops.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// A member's first bytes: the magic and deflate, the only method there is.
constexpr unsigned char kMemberStart[] = {0x1f, 0x8b, 0x08};
// zlib's own inflate state, plus its gzip header and trailer handling.
constexpr int kGzipWindow = 15 + 16;

enum class Next { kMember, kNone, kUnreadable };
Next NextAt(int fd, off_t at) {
  unsigned char head[sizeof kMemberStart];
  const ssize_t n = file_ops::PRead(fd, head, sizeof head, at);
  if (n < 0) return Next::kUnreadable;
  return n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kMemberStart, sizeof head) == 0
             ? Next::kMember
             : Next::kNone;
}

struct Inflater {
  z_stream z{};
  bool open = false;
  ~Inflater() {
    if (open) inflateEnd(&z);
  }
};

StreamCheck Damaged(std::string detail) { return {StreamVerdict::kDamaged, std::move(detail)}; }

// zlib's word for a member's fault, in the words libarchive gives a zip's.
StreamCheck Fault(const z_stream& z, int code) {
  if (code == Z_MEM_ERROR) return Damaged("the reader ran out of memory");
  const std::string message = z.msg ? z.msg : "";
  if (message == "incorrect data check") return Damaged("gzip bad CRC");
  if (message == "incorrect length check") return Damaged("gzip bad length");
  return Damaged("gzip: " + (message.empty() ? "error " + std::to_string(code) : message));
}

}  // namespace

StreamCheck CheckGzipMembers(int fd, uint64_t cap, ReaderClock::time_point deadline) {
  auto in = std::make_unique<unsigned char[]>(kBlock);
  auto out = std::make_unique<unsigned char[]>(kBlock);
  Inflater inflater;
  z_stream& z = inflater.z;
  if (inflateInit2(&z, kGzipWindow) != Z_OK) return Damaged("the reader ran out of memory");
  inflater.open = true;
  off_t at = 0;  // where the next read starts
  uint64_t unpacked = 0;
  for (;;) {
    if (z.avail_in == 0) {
      ssize_t n = file_ops::PRead(fd, in.get(), kBlock, at);
      if (n < 0) return {StreamVerdict::kUnreadable, ""};
      if (n == 0) return Damaged("truncated gzip input");
      at += n;
      z.next_in = in.get();
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = out.get();
    z.avail_out = static_cast<uInt>(kBlock);
    const int r = inflate(&z, Z_NO_FLUSH);
    unpacked += kBlock - z.avail_out;
    if (unpacked > cap) return {StreamVerdict::kTooMuch, ""};
    if (ReaderClock::now() > deadline) return {StreamVerdict::kLate, ""};
    if (r == Z_STREAM_END) {
      // The member's trailer has been checked; another member may follow.
      const off_t next = at - static_cast<off_t>(z.avail_in);
      const Next following = NextAt(fd, next);
      if (following == Next::kUnreadable) return {StreamVerdict::kUnreadable, ""};
      if (following == Next::kNone) return {};
      if (inflateReset(&z) != Z_OK) return Fault(z, Z_STREAM_ERROR);
      z.avail_in = 0;
      at = next;
      continue;
    }
    if (r == Z_OK || (r == Z_BUF_ERROR && z.avail_in == 0)) continue;
    return Fault(z, r);
  }
}
