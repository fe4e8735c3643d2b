// DOS paths on the host file system: a drive letter names the directory in
// ORVANTO_DRIVE_<letter> (read at each use), backslashes separate components,
// a path without a drive is relative to the current directory and a Unix
// absolute path is taken as it is. Components are matched without regard to
// case, as DOS does; an exact match is always preferred.
#pragma once

#include <string>
#include <string_view>

struct MappedPath {
  int error = 0;     // 0, or a DOS code: 3 for an unmapped drive or missing directory
  std::string host;  // the host path (as far as it could be mapped on failure)
};

// Maps a DOS path. Every component that exists is given its host spelling;
// a last component that does not exist is given the spelling DOS would
// create it with (upper case, for a valid 8.3 name), except in a Unix path.
MappedPath MapDosPath(std::string_view dos_path);

// True when a and b (ASCII letters only) differ at most in case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The host path as an absolute path, for reports (relative ones are taken
// from the current directory).
std::string AbsoluteHostPath(const std::string& host_path);
