// The file selector's two-page help box over the list.
#pragma once

#include <cstdint>

// Shows page 1; ENTER turns the page, ESC closes the box and gives the
// screen back as it was. The status area keeps running for `entry`.
void ShowFileHelp(int16_t entry);

// Draws the whole box for page 1, or page 2 for any other value.
void DrawHelpPage(int page);
