// The tool's own sort preference per area, kept in CONFS.DAT in the current
// directory: byte k is the SortKind of the area with index k.
#pragma once

#include <cstdint>

// 0 ALPHA, 1 DATE, 2 SIZE; any other byte is kept as it is.
using SortKind = uint8_t;
constexpr SortKind kSortAlpha = 0;
constexpr SortKind kSortDate = 1;
constexpr SortKind kSortSize = 2;

// The stored kind, 0 when CONFS.DAT cannot be read (it is not created
// here); a file too short for the area is grown by a 0 byte at that
// position, unless it is read-only (then the kind is 0 and nothing changes).
SortKind ReadSortKind(int index);
// Stores the kind, creating CONFS.DAT first (one 0 for each of the
// area_count areas).
void WriteSortKind(int index, SortKind kind, int area_count);
