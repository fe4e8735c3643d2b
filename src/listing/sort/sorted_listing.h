// One area's listing read, sorted in the order of the area's SortKind and
// written as a new file beside it, ready for the rewrite transaction
// (PutListingsInPlace): the step the batch sort takes for every area.
#pragma once

#include "listing/listing_save.h"
#include "platform/dos/dos_path.h"

// What became of the area's listing.
enum class SortedWrite {
  kWritten,         // the new file is written and its directory locked
  kNoListing,       // there is no listing, or no directory to hold one (or read)
  kRemap,           // the listing is not there as spelled: map it and try again
  kNotRegularFile,  // passed over: a directory, FIFO, device or socket in its place
  kTooManyEntries,  // passed over: more entries than the Listing holds
  kTooLarge,        // passed over: more bytes than a listing holds
  kBusy,            // passed over: another ORVANTO kept rewriting in its directory
};

// Reads the area's listing (the file listing names), sorts its entries and
// writes the new file beside it into written, with the stamp of the read
// and the old file kept open to watch while the new one takes its place.
// spelled: listing is the name as written (SpelledAsGiven), to be opened
// only when it is there so and no link. A listing with more entries than
// the Listing holds, or more bytes than a listing, is left as it is (what a killed ORVANTO left beside it
// goes all the same). Every other file failure is the run-time stop, the
// rewrites pending removed first.
// The journal records the sort as made by `what` ("/S", "F2").
SortedWrite WriteSortedListing(int area_index, MappedPath listing, bool spelled,
                               NewListing& written, const char* what);
