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

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameAt(const char* p, std::string_view upper) {
  for (std::size_t k = 0; k < upper.size(); ++k)
    if (UpperAscii(p[k]) != upper[k]) return false;
  return true;
}

#if defined(__SSE2__)
// A byte of upper as the vectors compare it: a letter with its case bit
// set in both it and the text, anything else exactly.
struct Probe {
  __m128i fold, want;
  explicit Probe(char c) {
    const bool letter = c >= 'A' && c <= 'Z';
    fold = _mm_set1_epi8(letter ? 0x20 : 0);
    want = _mm_set1_epi8(letter ? static_cast<char>(c | 0x20) : c);
  }
  __m128i Match(__m128i v) const { return _mm_cmpeq_epi8(_mm_or_si128(v, fold), want); }
};
#endif

}  // namespace

std::size_t FindIgnoringCase(const char* p, std::size_t n, std::string_view upper) {
  if (upper.empty()) return 0;
  if (upper.size() > n) return n;
  const std::size_t starts = n - upper.size() + 1;  // the places a match may start
  std::size_t at = 0;
#if defined(__SSE2__)
  const Probe first(upper.front()), last(upper.back());
  const std::size_t to_last = upper.size() - 1;
  // The places from block on whose first and last bytes match, those
  // before skip left out.
  auto candidates = [&](std::size_t block, std::size_t skip) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + block));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + block + to_last));
    const auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(first.Match(head), last.Match(tail))));
    return mask & ~((1u << skip) - 1);
  };
  auto verify = [&](std::size_t block, unsigned mask) -> std::size_t {
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t place = block + static_cast<std::size_t>(__builtin_ctz(mask));
      if (SameAt(p + place, upper)) return place;
    }
    return n;
  };
  for (; at + 16 <= starts; at += 16)
    if (const unsigned mask = candidates(at, 0))
      if (const std::size_t place = verify(at, mask); place != n) return place;
  // The last places in one more block, laid over the one before.
  if (at < starts && starts >= 16) {
    const std::size_t block = starts - 16;
    const std::size_t place = verify(block, candidates(block, at - block));
    return place;
  }
#endif
  for (; at < starts; ++at)
    if (UpperAscii(p[at]) == upper.front() && SameAt(p + at, upper)) return at;
  return n;
}
