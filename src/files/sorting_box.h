// The file browser's name sort, with the box it shows while it works.
#pragma once

#include "listing/listing.h"

// Sorts entries 1..count by name (SortByNameQuietly) while the blinking
// "Sorting" box stands at (32,7) of the current window; the cells under
// the box, the cursor and the colours are put back after.
void SortByName(ListingTable& listing, int count);
