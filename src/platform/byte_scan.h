// Scans over bytes at the width of the processor's vector unit (SSE2 on
// x86-64, eight bytes at a time elsewhere), for the writers and searches
// that would otherwise look at text one byte at a time: where a run of
// printable ASCII ends, and where either of two bytes first stands.
#pragma once

#include <cstddef>

// The length of the run of printable ASCII (0x20-0x7E) at the start of the
// n bytes at p; with json also '"' and '\\' end it (what a JSON string
// escapes).
std::size_t PrintableRun(const char* p, std::size_t n, bool json = false);

// The position of the first of the n bytes at p that is a or b; n when
// none is.
std::size_t FindEither(const char* p, std::size_t n, char a, char b);
