// Whether the areas' directories can be reached on the host: asked by the
// unattended commands before they work on an area, so that an area they
// cannot see is named, never passed over as one with nothing to do.
#pragma once

#include <string>

#include "platform/dos/dir_reach.h"

// The area's directory as the host has it (for a CD-ROM area the directory
// of the CD-ROM listings, where its listing lies).
DirectoryReach ReachArea(int index);

// True when the area's files lie on a CD-ROM: flagged so, or on a drive a
// DOSBox configuration mounts as one. Its disc may simply not be in.
bool IsCdRomArea(int index);

// True when the directory of at least one area of the AreaTable can be
// reached; it stops at the first.
bool AnyAreaReachable();

// How the texts below carry the paths they quote: as they are (for
// EndProgram's report, which shows them), or made visible for the user's
// locale, the DOS path as DOS text and the host path as a host name, for a
// caller that prints them itself.
enum class PathsShown { kAsTheyAre, kVisible };

// "area 3 skipped: C:\FILES\ cannot be reached (<ReachProblem>)", for a
// line on standard error.
std::string UnreachableAreaText(int index, const DirectoryReach& reach, PathsShown shown);

// The lines (each ended by '\n') for a board none of whose areas can be
// reached: the first area's problem and how to map the drives.
std::string NothingReachableReport(PathsShown shown);
