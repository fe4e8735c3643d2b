// The two questions the program asks the file system without ever stopping
// on the answer: can this file be opened, can this directory be entered.
#pragma once

#include "platform/text.h"

// True when the file (a DOS path) can be opened for reading and writing.
bool FileExists(const Text& path);
// True when the path (a DOS path, one trailing backslash ignored) names a
// directory that can be entered; the current directory is left as it was.
bool DirExists(const Text& path);
