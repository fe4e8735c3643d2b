// The file areas of SFFAREA.DAT in memory: the AreaTable of FileArea blocks
// and the parallel AreaNameTable, indexed from 0 by record number, and the
// rule that names an area's listing file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"
#include "records/sort_preferences.h"

struct FileArea {
  Text path;            // area directory (CD-ROM: CdRomListDirectory), at most 60
  uint8_t cd_rom = 0;   // non-zero: the files lie on a CD-ROM
  SortKind sort_kind = kSortAlpha;
};

// Every area the file holds, up to the 16-bit index limit.
constexpr int kMaxAreas = 32767;

// The areas, slots 0..LastAreaIndex; empty while a listing is open.
extern std::vector<FileArea> AreaTable;
// Display names, parallel to AreaTable (" <FREE>" added for free slots).
extern std::vector<Text> AreaNameTable;
// Number of areas read minus 1.
extern int16_t LastAreaIndex;

// Builds both tables from SFFAREA.DAT in the current directory, with each
// area's sort kind from CONFS.DAT (read as preferences says). Every failure
// is the run-time stop, and so is a file with more areas than kMaxAreas
// (nothing is loaded then).
void LoadAreaTable(PreferenceReading preferences = PreferenceReading::kGrowToCover);
// Opens SFFAREA.DAT for the next LoadAreaTable, which then reads it from
// that open file and does not open the name again; false, with nothing
// held, when it cannot be opened for reading (the screens' first look at
// the board, before their first frame).
bool HoldAreaFile();
// Closes what HoldAreaFile holds, if LoadAreaTable has not read it.
void ReleaseAreaFile();
// Releases both tables.
void FreeAreaTable();
// The area's listing: path + "SFFILES.BBS", or for a CD-ROM area path +
// "SFFILES." + the area number (index + 1).
Text ListingFileName(int index);
// The same rule from its parts, for the writers that no longer have a table.
Text ListingFileNameFor(const Text& path, int area_number, bool cd_rom);
