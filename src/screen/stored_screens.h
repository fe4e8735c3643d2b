// The pictures stored in the program in run-length form, their decoder, and
// the three screens painted from them: the error box, the "not found"
// screen and the closing banner.
#pragma once

#include <cstdint>

#include "platform/text.h"

// Decodes a run-length image straight into the text buffer from the cell
// at (column, row); the console's cursor and colours stay as they are.
void DrawCrunched(const uint8_t* image, int length, int column, int row);

extern const uint8_t ErrorFrameImage[73];
extern const uint8_t NotFoundImage[240];
extern const uint8_t ExitImage[714];

// Paints the error frame at column 20 row 9 with its shadow, the two lines
// centred in it and the key prompt in its lower edge; the window must be the
// whole screen. The error box and the file browser's notice box share it.
void DrawErrorFrameBox(const Text& first, const Text& second);
// Modal box with two centred lines, closed by any key; restores everything.
void ShowErrorBox(const Text& first, const Text& second);
// Paints the "not found" screen and ends the program with exit code 0.
[[noreturn]] void ShowNotFoundScreen();
// Paints the closing banner on a black screen and leaves the cursor at (1,22).
// Unless all_in_order, its line "Your file areas are in order." says that
// some were left as they were, to be named below it.
void ShowExitScreen(bool all_in_order = true);
