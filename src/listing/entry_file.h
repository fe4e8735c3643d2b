// The file an entry line names: its name field, and whether that name may
// be joined onto the area's directory at all. A hand-edited listing can hold
// any text there; a name that would reach outside the directory, or name
// the area's own listing files, is treated as a file that is not there.
#pragma once

#include <string_view>

#include "platform/text.h"

// Columns 1-12 of the entry without their trailing spaces and NULs.
Text EntryName(const Text& entry_text);
// The same as a view into the entry's own bytes (an entry line is never
// longer than a Text), for a reader that only looks at it.
std::string_view EntryNameOf(std::string_view entry);

// False for an empty name, one holding '\', '/', ':' or a control code,
// "." and "..", and a name that is no file of an area (IsAreaFile: the
// listing's own files, ORVANTO's hidden temporaries).
bool IsAreaFileName(const Text& name);
