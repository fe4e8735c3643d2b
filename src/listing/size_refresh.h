// Refreshing the size fields of the open Listing from the disk: each
// entry's file looked up in one read of the area's directory, its size
// written into columns 13-21, or OFFLINE where the file is not there.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/text.h"

// The entry with its size field replaced: columns 1-12 kept, the field for
// size (OFFLINE when there is none) as the size-field rule writes it for
// the entry's name, then the text from column 22 on.
Text ResizedEntry(const Text& entry_text, std::optional<uint64_t> size);

class DirIndex;
class WorkProgress;

// The size F1 writes for the entry's name: that of its file when the name
// is an area file name and the file can be opened for reading and writing,
// none (OFFLINE) otherwise.
std::optional<uint64_t> OnlineSize(const DirIndex& files, const Text& name);

// Rewrites the size field of entries 1..count from the files in directory
// (a DOS path ending in a backslash). A file FileExists would refuse (a
// read-only one, say) and a name that is no file of the area are OFFLINE.
// Does nothing while ListingEmpty is set. The entries done go to progress.
void RefreshEntrySizes(const Text& directory, WorkProgress* progress = nullptr);
