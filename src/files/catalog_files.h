// Cataloguing: offers each file of the current area's directory that its
// listing does not name, and adds every accepted one at the end of the
// Listing with its size, today's date and a description typed at once.
#pragma once

#include <cstdint>

// Runs one catalogue over the current area's directory (DOS view, in name
// order, as the disk keeps none of use on Unix). `entry` is the file
// selector's current entry, shown in the status area meanwhile. Sets
// ListingChanged only when a file is added; a full Listing ends the run
// with a notice. The caller repaints the list from the top afterwards.
void CatalogNewFiles(int16_t entry);
