// Sorting entries 1..count of a listing table in place, ascending, by name,
// by upload date or by size: one Shell sort (gaps 1, 4, 13, 40, ...) over
// three keys. Each entry's tag flag travels with its text.
#pragma once

#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "records/sort_preferences.h"

// The name sort, drawing nothing (the file browser's shows its box around
// it: files/sorting_box.h).
void SortByNameQuietly(ListingTable& listing, int count);
void SortByDate(ListingTable& listing, int count);
void SortBySize(ListingTable& listing, int count);
// The sort of a SortKind without any box; other kinds keep the order.
void SortByKind(ListingTable& listing, SortKind kind, int count);
// The same sort of entry lines held as views (the batch sort's), in the
// same order, ties included.
void SortLinesByKind(std::vector<std::string_view>& lines, SortKind kind);
