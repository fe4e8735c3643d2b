// Whether the directory a DOS path names can be reached on the host and, when
// it cannot, what stands in the way: a drive nothing maps, a directory that
// is not there, something else in its place, or one this user cannot read.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_errors.h"

struct DirectoryReach {
  enum class Kind { kReached, kUnmappedDrive, kMissing, kNotDirectory, kUnreadable };
  Kind kind = Kind::kReached;
  char drive = 0;        // the drive letter (upper case), for kUnmappedDrive
  // The directory's host path ("." for the current directory); for one out
  // of reach, the path as far as it maps, where the way ends.
  std::string host;
  Errno error_number;    // the errno, for kUnreadable
  bool reached() const { return kind == Kind::kReached; }
};

// Maps the DOS directory (written with its trailing backslash, as the areas
// hold it) and opens it for reading; nothing is created.
DirectoryReach ReachDosDirectory(std::string_view dos_dir);

// Why it cannot be reached, for the operator, the host path made absolute
// but its bytes as they are: "drive D: is mapped by neither ORVANTO_DRIVE_D
// nor a DOSBox mount", "/srv/bbs/FILES: no such directory", ": not a
// directory", ": cannot be read (Permission denied)". Empty when reached.
std::string ReachProblem(const DirectoryReach& reach);
