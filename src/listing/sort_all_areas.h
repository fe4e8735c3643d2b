// The unattended batch sort: every area's listing rewritten in the order of
// the area's SortKind, with a box that names the area being worked on.
#pragma once

// Works through the AreaTable from index 0 to LastAreaIndex. An area whose
// listing does not exist (a free slot, a removed directory) is passed over
// without creating anything, and so is one with more entries than the
// Listing holds; every other file failure is the run-time stop. Screen,
// window, cursor and colours are as before when it returns.
void SortAllAreas();

// The rewrite of one area's listing, without the box; false when the
// listing was passed over.
bool SortAreaListing(int area_index);
