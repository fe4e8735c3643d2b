// The test of an archive in the archive reader: every entry read through
// whole with its checksums, by libarchive, or by lsar for the formats
// libarchive does not read; within a time limit and a cap on the bytes
// unpacked, which are counted and dropped (nothing is written anywhere).
#pragma once

#include "services/archive_integrity.h"

// Tests the open file (a regular file, read with positioned reads from its
// start). With outside_readers false, only libarchive reads it (a file it
// does not read is then not tested, kNoOutsideReaders).
ArchiveTestResult TestOpenArchiveFile(int fd, const ArchiveTestLimits& limits, bool outside_readers = true);
