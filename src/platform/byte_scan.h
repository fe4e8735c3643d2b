// Scans over bytes at the width of the processor's vector unit (SSE2 on
// x86-64, eight bytes at a time elsewhere), for the writers and searches
// that would otherwise look at text one byte at a time: where a run of
// printable ASCII ends, where either of two bytes first stands, and where
// a text first stands with a-z compared without regard to case.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the run of printable ASCII (0x20-0x7E) at the start of the
// n bytes at p; with json also '"' and '\\' end it (what a JSON string
// escapes).
std::size_t PrintableRun(const char* p, std::size_t n, bool json = false);

// The position of the first of the n bytes at p that is a or b; n when
// none is.
std::size_t FindEither(const char* p, std::size_t n, char a, char b);

// The position of the first place in the n bytes at p where upper (its a-z
// upper-cased) stands, p's a-z compared without regard to case; n when
// none. Candidates are the places where the first and the last byte of
// upper both stand, so few are compared whole.
std::size_t FindIgnoringCase(const char* p, std::size_t n, std::string_view upper);
