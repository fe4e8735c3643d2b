// The frame both help boxes share: 60 columns from column 11, Red on
// LightGray, its shadow, and "╡ HELP ╞" over the top edge.
#pragma once

#include "platform/text.h"

// Draws the frame from row `top`, `height` rows high; the whole screen must
// be the window. The colours are left Red on LightGray.
void DrawHelpFrame(int top, int height);

// Writes text centred in the frame's 58 inner columns over its bottom edge,
// filled with the double line, in Red.
void WriteHelpFooter(int top, int height, const Text& text);
