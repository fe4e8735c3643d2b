#include "services/file_crc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/seam/file_ops.h"

namespace {

// Large enough that the system calls cost little beside the sum.
constexpr std::size_t kBlock = 128 << 10;

// zlib takes a length of its own (unsigned int) per call.
uLong ZlibUpdate(uLong crc, const char* bytes, std::size_t count) {
  while (count > 0) {
    const uInt part = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), part);
    bytes += part;
    count -= part;
  }
  return crc;
}

#if defined(__x86_64__)
// The CRC-32 of whole 16-byte blocks (at least 64 bytes) by carry-less
// multiplication, folding four blocks at a time: Intel's "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ", with the constants
// of the bit-reflected ZIP polynomial. crc is the register as it stands
// (not inverted); zlib's table code does the rest. It reads at several
// times the speed of the table, which keeps the tosser near the speed of
// reading the files at all.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldedCrc(const unsigned char* buf,
                                                            std::size_t len, uint32_t crc) {
  alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
  __m128i x0, x1, x2, x3, x4, x5, x6, x7, x8, y5, y6, y7, y8;
  x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
  x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
  x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
  x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  buf += 64;
  len -= 64;
  while (len >= 64) {
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
    x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
    x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
    x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
    y5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
    y6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
    y7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
    y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), y5);
    x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), y6);
    x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), y7);
    x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), y8);
    buf += 64;
    len -= 64;
  }
  // Four registers folded into one.
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  for (__m128i next : {x2, x3, x4}) {
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, next), x5);
  }
  while (len >= 16) {
    x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf));
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x2), x5);
    buf += 16;
    len -= 16;
  }
  // 128 bits to 64, then the Barrett reduction to 32.
  x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
  x3 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_srli_si128(x1, 8);
  x1 = _mm_xor_si128(x1, x2);
  x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, x3);
  x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2 = _mm_and_si128(x1, x3);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
  x2 = _mm_and_si128(x2, x3);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

uLong Update(uLong crc, const char* bytes, std::size_t count) {
#if defined(__x86_64__)
  if (count >= 64 && CanFold()) {
    const std::size_t whole = count & ~static_cast<std::size_t>(15);
    crc = ~FoldedCrc(reinterpret_cast<const unsigned char*>(bytes), whole,
                     ~static_cast<uint32_t>(crc)) & 0xFFFFFFFFu;
    bytes += whole;
    count -= whole;
  }
#endif
  return ZlibUpdate(crc, bytes, count);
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
