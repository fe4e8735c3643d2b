// The file selector: one page of the open listing with a bar on the
// current entry, tagging, sorting and paging, the status area around the
// list, and the save question on leaving.
#pragma once

#include <cstdint>

#include "platform/text.h"

// Number of tagged entries of the open listing; the main loop sets it to 0
// before each area and every tagging or removing command keeps it exact.
extern uint16_t TaggedCount;

// Works on the open listing until the operator leaves with ESC.
// Requires the list window as the console window.
void SelectFile();

// Paints the status area: lamps, title (left alone when empty), area name,
// entry counter, date, memory and clock. Leaves window, cursor and colours
// as they were.
void ShowFileStatus(int16_t entry, const Text& title);
