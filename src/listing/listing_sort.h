// Sorting entries 1..count of the Listing in place, ascending, by name, by
// upload date or by size: one Shell sort (gaps 1, 4, 13, 40, ...) over
// three keys. Each entry's tag flag travels with its text.
#pragma once

#include "records/sort_preferences.h"

// The file browser's name sort: shows the blinking "Sorting" box at (32,7)
// of the current window while it works and puts the cells back after.
void SortByName(int count);
// The same sort without the box, for the batch sort.
void SortByNameQuietly(int count);
void SortByDate(int count);
void SortBySize(int count);
// The sort of a SortKind without any box; other kinds keep the order.
void SortByKind(SortKind kind, int count);
