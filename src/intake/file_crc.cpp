#include "intake/file_crc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/seam/file_ops.h"

namespace {

// Large enough that the system calls cost little beside the sum.
constexpr std::size_t kBlock = 128 << 10;

// zlib takes a length of its own (unsigned int) per call.
uLong Update(uLong crc, const char* bytes, std::size_t count) {
  while (count > 0) {
    const uInt part = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), part);
    bytes += part;
    count -= part;
  }
  return crc;
}

}  // namespace

uint32_t Crc32Of(std::string_view bytes) {
  return static_cast<uint32_t>(Update(crc32(0L, Z_NULL, 0), bytes.data(), bytes.size()));
}

int Crc32OfOpenFile(int fd, off_t size, uint32_t& crc) {
  std::unique_ptr<char[]> buffer(new char[kBlock]);
  uLong sum = crc32(0L, Z_NULL, 0);
  off_t done = 0;
  while (done < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - done, kBlock));
    ssize_t n = file_ops::Read(fd, buffer.get(), want);
    if (n < 0) return errno;
    if (n == 0) return EAGAIN;
    sum = Update(sum, buffer.get(), static_cast<std::size_t>(n));
    done += n;
  }
  crc = static_cast<uint32_t>(sum);
  return 0;
}

FileCrc FileCrc32(const std::string& host_path) {
  FileCrc result;
  struct stat st;
  int fd = file_ops::OpenAreaFile(host_path.c_str(), O_RDONLY, false, &st);
  if (fd < 0) {
    result.err = errno;
    return result;
  }
  result.size = static_cast<uint64_t>(st.st_size);
  result.err = Crc32OfOpenFile(fd, st.st_size, result.crc);
  struct stat after;
  if (result.err == 0) {
    if (file_ops::Fstat(fd, &after) != 0)
      result.err = errno;
    else if (after.st_size != st.st_size)
      result.err = EAGAIN;
  }
  if (result.err != 0) result.crc = 0;
  file_ops::Close(fd);
  return result;
}
