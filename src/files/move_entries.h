// Moving files to another area (M, ALT-M): the target chosen in the area
// selector, each file renamed (same drive) or copied (another drive), its
// entry line appended to the target's listing once the file is in place, a
// copy's source erased only then, and the entry taken out of the open
// listing. A line the target's listing cannot take undoes the file's move.
#pragma once

#include <cstdint>

#include "files/file_list.h"
#include "platform/text.h"

// The directory with a backslash after it, unless it ends in one already.
Text WithBackslash(const Text& directory);
// Where a move puts source in directory: the directory (with its backslash)
// and the source's name, the part after its last backslash or colon.
Text DestinationIn(const Text& source_path, const Text& directory);

// Renames the source into the directory, never over an existing file. True
// when it moved; shows nothing.
bool RenameIntoDir(const Text& source_path, const Text& target_dir);
// RenameIntoDir when CurrentAreaPath and the directory lie on the same
// drive (file system), or when the directory is not there and has the same
// drive letter (DOS tries the rename, which fails); otherwise a copy into a new file in the directory,
// whole on disk when it answers true, the source left for the caller to
// erase once the target's listing names the copy (see PlaceCopy). A copy
// that cannot be made shows its notice (with entry for the status area)
// and answers false: the source cannot be opened ("Not Found - Aborting"),
// the destination exists or cannot be created ("Is Not Valid - Aborting"),
// another ORVANTO holds the directory ("Is Busy - Aborting") or the disk is
// full ("Disk Full - Aborting"). A failure to read or write is the
// run-time stop, with the partial copy removed first.
bool MoveIntoArea(const Text& source_path, const Text& target_dir, int16_t entry);

// The two commands, entered with the file selector's current entry once it
// has refused them in a CD-ROM area and on an empty listing.
void MoveCurrentFile(FileListView& view);  // M
void MoveTaggedFiles(FileListView& view);  // ALT-M
