// The search of an archive for the description its uploader packed into
// it (FILE_ID.DIZ, or DESC.SDI), with libarchive: nothing is extracted or
// written. Only orvanto-describe links it, so that the main program never
// parses an upload itself and libarchive is the distribution's own.
#pragma once

#include <string>
#include <vector>

#include "platform/files/archive_description.h"

// Searches the open file (a regular file, read with positioned reads from
// its start) as ReadArchiveDescription describes, in this process, the
// clock looked at between blocks and entries only.
bool SearchOpenArchiveFile(int fd, std::vector<std::string>& lines,
                           const ArchiveSearchLimits& limits = {});

// The same for a host path, opened as an area's file.
bool SearchArchiveDescription(const std::string& host_path, std::vector<std::string>& lines,
                              const ArchiveSearchLimits& limits = {});

// Bounds what this process may allocate: enough for any real archive's
// dictionary, not enough for a crafted one to starve the machine. Built
// with a sanitizer, whose shadow memory counts as data, the bound is that
// much more than the process holds when it starts.
void LimitSearchMemory();
