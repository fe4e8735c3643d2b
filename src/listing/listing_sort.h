// Sorting entries 1..count of a listing table in place, ascending, by name,
// by upload date or by size: one Shell sort (gaps 1, 4, 13, 40, ...) over
// three keys. Each entry's tag flag travels with its text.
#pragma once

#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "records/sort_preferences.h"

// The file browser's name sort: shows the blinking "Sorting" box at (32,7)
// of the current window while it works and puts the cells back after.
void SortByName(ListingTable& listing, int count);
// The same sort without the box, for the batch sort.
void SortByNameQuietly(ListingTable& listing, int count);
void SortByDate(ListingTable& listing, int count);
void SortBySize(ListingTable& listing, int count);
// The sort of a SortKind without any box; other kinds keep the order.
void SortByKind(ListingTable& listing, SortKind kind, int count);
// The same sort of entry lines held as views (the batch sort's), in the
// same order, ties included.
void SortLinesByKind(std::vector<std::string_view>& lines, SortKind kind);
