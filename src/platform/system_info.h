// The two facts about the machine the screens show: the operating system's
// version and the free memory figure of the status rows.
#pragma once

#include <cstdint>

// The kernel's version as major.minor (uname's release "6.8.0-40" gives 6, 8);
// 0.0 when it cannot be read.
void OsVersion(int* major, int* minor);

// The free space of the program's own heap, at most 9,999,999 so that its
// comma-grouped form stays within the 9 characters the status rows allow.
uint32_t FreeMemoryBytes();
// For tests: a figure that stays put (a negative value returns to the heap's).
void FixFreeMemoryFigure(int64_t bytes);

// The number parts of a release text such as "6.8.0-40-generic"; a missing
// part is 0. Split out so that odd release texts can be tested.
void ParseOsRelease(const char* release, int* major, int* minor);
