// The description editor: the operator types a new description for one
// entry line, line by line with word wrap, over the old entry shown for
// reference; the result is the entry's first 33 columns and the typed lines.
#pragma once

#include <cstdint>

#include "platform/text.h"
#include "screen/dialogs.h"

// The title the editor gives the status area while it waits for a key.
inline constexpr const char* kEditDescriptionTitle = "- Enter Description Here - ";

// Returns entry_text with its description replaced by the typed lines,
// joined by the description separator, capitalised and given the uploader
// line as the system record asks; ESC, or ENTER on an empty first line,
// returns entry_text exactly. `paint` keeps the status area running for
// `entry` (nothing when null). With no_redraw off the row at the caller's
// cursor is repainted with the result in the tag colour of `entry`. While
// ListingEmpty is set it only beeps.
Text EditDescription(const Text& entry_text, int16_t entry, bool no_redraw, StatusPainter paint);
