// The tool's own sort preference per area, kept in CONFS.DAT in the current
// directory: byte k is the SortKind of the area with index k.
#pragma once

#include <cstdint>
#include <vector>

// 0 ALPHA, 1 DATE, 2 SIZE; any other byte is kept as it is.
using SortKind = uint8_t;
constexpr SortKind kSortAlpha = 0;
constexpr SortKind kSortDate = 1;
constexpr SortKind kSortSize = 2;

// Whether a read of the kinds may make CONFS.DAT cover the areas read (the
// screens, and the commands that change the areas), or only reads it (the
// commands that change nothing, which never write a host's file).
enum class PreferenceReading { kGrowToCover, kReadOnly };

// The stored kind, 0 when CONFS.DAT cannot be read (it is not created
// here); a file too short for the area is grown by a 0 byte at that
// position, unless it is read-only (then the kind is 0 and nothing changes).
SortKind ReadSortKind(int index);
// The kinds of the areas 0..count-1 in one read of CONFS.DAT, as
// ReadSortKind gives each: a file too short for them grows by 0 bytes to
// cover them all (kGrowToCover, and not when it is read-only); a missing
// one is not created. A read that fails gives 0 for the kinds it did not
// reach and writes nothing.
std::vector<SortKind> ReadSortKinds(int count, PreferenceReading reading);
// Stores the kind, creating CONFS.DAT first (one 0 for each of the
// area_count areas).
void WriteSortKind(int index, SortKind kind, int area_count);
