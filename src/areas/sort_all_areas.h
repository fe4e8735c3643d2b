// The unattended batch sort: every area's listing rewritten in the order of
// the area's SortKind, with a box that names the area being worked on.
#pragma once

#include <string>
#include <vector>

#include "listing/area_batch.h"
#include "platform/text.h"

// Works through the AreaTable from index 0 to LastAreaIndex. An area whose
// directory holds no listing (a free slot, say) is passed over silently,
// without creating anything, and so is a CD-ROM area whose directory is
// out of reach (its disc not in). One whose listing is not a regular file,
// holds more entries or bytes than a listing, or lies in a directory another
// ORVANTO keeps rewriting in is passed over too and answered among the
// skipped areas, in area order, and so is every other area whose directory
// cannot be reached. A listing the host changes otherwise than by
// appending while it is sorted is read and sorted again, and left as the
// host left it (among the skipped areas) when that keeps happening. Every other file failure
// is the run-time stop. Screen, window, cursor and colours are as before
// when it returns. The journal records each sort as made by `what` ("/S",
// "F2").
std::vector<AreaSkip> SortAllAreas(const char* what = "/S");

// One line per skipped area, each ended by '\n', for standard error:
// "orvanto: area 3 skipped: C:\A3\SFFILES.BBS is not a regular file",
// "orvanto: area 4 skipped: C:\A4\ cannot be reached (...)".
std::string SkippedAreasReport(const std::vector<AreaSkip>& skipped);

// The rewrite of one area's listing, without the box; false when the
// listing was passed over.
bool SortAreaListing(int area_index, const char* what = "/S");
