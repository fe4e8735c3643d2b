// The listing sorts as first written: one Shell sort that works out both
// keys at every comparison and moves the entries themselves. Kept as the
// yardstick the faster sorts must match, order for order, ties included.
#pragma once

#include "listing/listing.h"

void ReferenceSortByName(ListingTable& listing, int count);
void ReferenceSortByDate(ListingTable& listing, int count);
void ReferenceSortBySize(ListingTable& listing, int count);
