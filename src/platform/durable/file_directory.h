// The directory a file is named in: the part of a host path that names it,
// forcing it to disk once a name in it has changed, and the rename that
// never replaces a name already there.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <string>

#include "platform/dos_codes.h"

// The directory part of host_path with its slash ("" for a bare name).
std::string DirectoryPartOf(const std::string& host_path);

// Forces the directory holding host_path to disk (after a rename or a new
// name in it). None or an errno; opened (when given) tells whether the
// directory could be opened at all.
Errno SyncDirectoryOf(const std::string& host_path, bool* opened = nullptr);

// Renames from to to unless to exists (EEXIST then): renameat2 with
// RENAME_NOREPLACE, or, on a file system without it, a link and an unlink
// (which cannot replace either). 0 or -1 with errno set.
int RenameNoReplace(const char* from, const char* to);
