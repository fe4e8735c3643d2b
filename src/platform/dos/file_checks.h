// The questions the program asks the file system without ever stopping on
// the answer: can this file be opened (for writing, or only for reading),
// can this directory be entered.
#pragma once

#include "platform/dos/dos_path.h"
#include "platform/text.h"

// True when the file (a DOS path) is a regular file that can be opened for
// reading and writing; asked where the file is to be erased, moved or
// measured.
bool FileExists(const Text& path);
// The same where the caller has mapped the path already (an error of the
// mapping is false).
bool FileExists(const Text& path, const MappedPath& mapped);
// True when the file (a DOS path) is a regular file that can be opened for
// reading; asked where the file is only to be read.
bool FileReadable(const Text& path);
// True when the path (a DOS path, one trailing backslash ignored) names a
// directory that can be entered; the current directory is left as it was.
bool DirExists(const Text& path);
// The same where the caller has mapped the path already.
bool DirExists(const Text& path, const MappedPath& mapped);
