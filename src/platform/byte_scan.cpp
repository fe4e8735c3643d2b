#include "platform/byte_scan.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Which bytes a run takes: [0] printable ASCII, [1] the same less '"' and
// '\\' (what a JSON string takes as it is).
struct PlainBytes {
  bool plain[2][256] = {};
  constexpr PlainBytes() {
    for (int c = 0x20; c <= 0x7E; ++c) plain[0][c] = plain[1][c] = true;
    plain[1][static_cast<int>('"')] = plain[1][static_cast<int>('\\')] = false;
  }
};
constexpr PlainBytes kPlain;

#if defined(__SSE2__)
// A bit for each of the 16 bytes in v that ends a run.
int RunEnds(__m128i v, bool json) {
  const __m128i below = _mm_set1_epi8(0x20), above = _mm_set1_epi8(0x7E);
  // Signed: the bytes from 0x80 on are below 0x20 too.
  __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpgt_epi8(v, above));
  if (json)
    stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
  return _mm_movemask_epi8(stop);
}
#else
constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
// A high bit in each byte of x that is zero (and perhaps in some above one
// that is).
uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHighs; }
#endif

}  // namespace

std::size_t PrintableRun(const char* p, std::size_t n, bool json) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16)
    if (const int ends = RunEnds(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), json))
      return i + static_cast<std::size_t>(__builtin_ctz(ends));
  if (i + 8 <= n) {
    // Eight bytes loaded alone, never one past the end.
    const int ends = RunEnds(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)), json) & 0xFF;
    if (ends) return i + static_cast<std::size_t>(__builtin_ctz(ends));
    i += 8;
  }
#else
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    // A byte below 0x20, from 0x7F on, or (json) a quote or a backslash;
    // perhaps one more above it, which the loop below sorts out.
    uint64_t stop = ((x - 0x2020202020202020ull) | (x + kOnes) | x) & kHighs;
    if (json) stop |= ZeroBytes(x ^ 0x2222222222222222ull) | ZeroBytes(x ^ 0x5C5C5C5C5C5C5C5Cull);
    if (stop) break;
  }
#endif
  const bool* plain = kPlain.plain[json ? 1 : 0];
  while (i < n && plain[static_cast<unsigned char>(p[i])]) ++i;
  return i;
}

std::size_t FindEither(const char* p, std::size_t n, char a, char b) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b) return i;
  return n;
}
