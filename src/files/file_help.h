// The file selector's two-page help box over the list.
#pragma once

#include <cstdint>

#include "screen/dialogs.h"

// Shows page 1; ENTER turns the page, ESC closes the box and gives the
// screen back as it was. `paint` keeps the status area running for `entry`.
void ShowFileHelp(int16_t entry, StatusPainter paint);

// Draws the whole box for page 1, or page 2 for any other value.
void DrawHelpPage(int page);
