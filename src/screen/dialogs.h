// The two modal boxes of the file browser: the Y/N(/ESC) question and the
// notice that keeps the caller's status area alive while it waits.
#pragma once

#include <cstdint>

#include "platform/text.h"

// Repaints a caller's status area while a box waits (entry number, title).
using StatusPainter = void (*)(int16_t entry, const Text& title);

// Returns 'Y' (89), 'N' (78) or, when offered, 27 for ESC.
int ConfirmBox(int foreground, int background, const Text& line1, const Text& line2,
               bool esc_offered);

// Shows two lines in the error frame and waits for one key, repainting the
// status area through paint(entry, "") meanwhile (nothing when paint is null).
void NoticeBox(const Text& line1, const Text& line2, int16_t entry, StatusPainter paint);
