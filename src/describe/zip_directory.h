// A ZIP's central directory read beside libarchive, for the one thing it
// does not hold a local header against: encryption. libarchive takes an
// entry for encrypted when its local header says so, and then reads none
// of its data; the directory is the archive's own word on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The names of the entries whose local header says encrypted while their
// record in the directory does not: a broken local header. Empty when
// there are none, or when the directory cannot be found or read.
std::vector<std::string> ZipEntriesFalselyEncrypted(int fd, off_t size);
