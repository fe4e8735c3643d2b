// The list view of the open listing that the file selector and its commands
// share: one page of entry rows in the list window, the bar on the current
// entry, paging and stepping, and the tag count.
#pragma once

#include <cstdint>

// Number of tagged entries of the open listing; the main loop sets it to 0
// before each area and every tagging or removing command keeps it exact.
extern uint16_t TaggedCount;

// Rows of the list window and the step of PgUp/PgDn.
inline constexpr int kListRows = 14;
inline constexpr int kPageStep = 13;

struct FileListView {
  int current = 1;  // entry under the bar, 1..count
  int bar_row = 1;  // list window row of the bar, 1..14
};

// Writes entry `entry` on window row `row`, in the bar's colours or the
// normal ones, for its tag state.
void PaintEntryRow(int entry, int row, bool bar);
void PaintBar(const FileListView& view);
// Entry 1 on row 1 under the bar, the window cleared first.
void FirstPage(FileListView& view);
// The current entry on row 1 under the bar, the page filled from it.
void PageFromCurrent(FileListView& view);
// The last entry under the bar, on the last row that holds an entry.
void LastPage(FileListView& view);
// Move the bar one entry, scrolling the window at its edges.
void StepDown(FileListView& view);
void StepUp(FileListView& view);
// Recolours all 14 list rows (the empty ones too) in the normal colours for
// tagged or untagged, leaving their characters; then paints the bar.
void RecolourRows(const FileListView& view, bool tagged);
