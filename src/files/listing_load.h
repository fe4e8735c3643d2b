// Opening an area's listing: LoadListing builds the Listing from the
// area's listing file and releases the area tables.
#pragma once

enum class LoadResult {
  kLoaded,            // the Listing holds the entries (or the placeholder)
  kDirectoryMissing,  // the error box was shown; nothing is loaded
  kTooManyEntries,    // more than the Listing holds; refused whole, box shown
  kTooLarge,          // more bytes than a listing holds; refused whole, box shown
};

// Loads the listing of the area with this index of the AreaTable; the
// tables are released whatever the result. A missing listing file is
// created empty; a read-only one is loaded like any other.
LoadResult LoadListing(int area_index);
