// The list view of the open listing that the file selector and its commands
// share: entry rows in the tag colours, paged and stepped as every list in
// the list window is, and the tag count.
#pragma once

#include <cstdint>

#include "screen/list_view.h"

// Number of tagged entries of the open listing; the main loop sets it to 0
// before each area and every tagging or removing command keeps it exact.
extern uint16_t TaggedCount;

// The entries 1..count of the open listing, entry 1 under the bar on row 1.
// Paged and stepped by the list view's functions (screen/list_view.h).
struct FileListView : ListView {
  FileListView();
};

// Writes entry `entry` on window row `row`, in the bar's colours or the
// normal ones, for its tag state.
void PaintEntryRow(int entry, int row, bool bar);
// Recolours all 14 list rows (the empty ones too) in the normal colours for
// tagged or untagged, leaving their characters; then paints the bar.
void RecolourRows(const FileListView& view, bool tagged);
