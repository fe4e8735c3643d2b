// The search of an archive for the description its uploader packed into
// it (FILE_ID.DIZ, or DESC.SDI), with libarchive: nothing is extracted or
// written. Only orvanto-describe links it, so that the main program never
// parses an upload itself and libarchive is the distribution's own.
#pragma once

#include <string>
#include <vector>

#include "describe/archive_source.h"
#include "services/archive_description.h"

// Searches the open file (a regular file, read with positioned reads from
// its start) as ReadArchiveDescription describes, in this process, the
// clock looked at between blocks and entries only: with libarchive, and
// where libarchive does not take the file for an archive, with lsar and
// unar (outside_readers.h) unless the limits leave them out.
bool SearchOpenArchiveFile(int fd, std::vector<std::string>& lines,
                           const ArchiveSearchLimits& limits = {});

// The search with libarchive alone, until the deadline.
enum class SearchOutcome {
  kFound,
  kNone,         // no description, or a damaged or encrypted archive
  kNotReadable,  // libarchive does not take the file for an archive
};
SearchOutcome SearchWithLibarchive(int fd, std::vector<std::string>& lines,
                                   const ArchiveSearchLimits& limits,
                                   ReaderClock::time_point deadline);

// The same for a host path, opened as an area's file.
bool SearchArchiveDescription(const std::string& host_path, std::vector<std::string>& lines,
                              const ArchiveSearchLimits& limits = {});
