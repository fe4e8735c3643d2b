// The status area around the file list, which the file selector and every
// box or screen opened over it keep running while they wait for a key.
#pragma once

#include <cstdint>

#include "platform/text.h"

// The file selector's own title.
inline constexpr const char* kSelectFileTitle = "- Select A File To Work On -";

// Paints the status area: lamps, title (left alone when empty), area name,
// entry counter, date, memory and clock. Leaves window, cursor and colours
// as they were. Fits screen's StatusPainter.
void ShowFileStatus(int16_t entry, const Text& title);
