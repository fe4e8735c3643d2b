// The description search and the test of an archive libarchive does not
// read, done by The Unarchiver's tools (outside_readers.h): lsar lists the
// entries and tests them, unar writes one entry to a pipe. Nothing is
// written to disk.
#pragma once

#include <string>
#include <vector>

#include "describe/archive_source.h"
#include "services/archive_description.h"
#include "services/archive_integrity.h"

// As SearchOpenArchiveFile: FILE_ID.DIZ, else DESC.SDI, at the top level in
// any letter case, with the same limits; false when the tools are missing.
bool SearchWithUnar(int fd, std::vector<std::string>& lines, const ArchiveSearchLimits& limits,
                    ReaderClock::time_point deadline);

// Tests the archive with `lsar -t`, once its listing shows that its entries
// unpack to no more than limits.max_unpacked bytes in all; the tools stop
// at the sizes they list. Not tested (kNoOutsideReaders) without them.
ArchiveTestResult TestWithLsar(int fd, const ArchiveTestLimits& limits, ReaderClock::time_point deadline);
