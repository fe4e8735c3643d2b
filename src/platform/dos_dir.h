// Directories and names as DOS sees them: the directory search (only
// ordinary files with valid 8.3 names, upper case), renaming that never
// replaces, erasing, and whether two paths lie on the same drive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_name.h"

struct DosDirEntry {
  std::string name;    // upper case 8.3 name
  uint64_t size;  // in bytes
};

// The files of the directory that DOS would show, in name order, each name
// once (where host names differ only in case, the one a lookup picks): its
// regular files, and links to them that another user has not planted
// (file_ops::StatAreaFileAt).
// Answers 0 or a DOS code (3 for a missing directory).
int ReadDosDirectory(std::string_view dos_dir, std::vector<DosDirEntry>& files);
// The same, giving only the files whose upper-case name `wanted` accepts;
// the others are never looked at, which keeps a search for a few names in
// a directory of thousands of files cheap.
int ReadDosDirectory(std::string_view dos_dir, std::vector<DosDirEntry>& files,
                     const std::function<bool(std::string_view name)>& wanted);

// Renames a file, also into another directory of the same drive; an
// existing target is never replaced (5), another drive gives 17.
int RenameFile(std::string_view from, std::string_view to);
// Deletes a file; 0 or a DOS code.
int EraseHostFile(std::string_view path);
// True when both paths exist and lie on one file system.
bool SameDrive(std::string_view a, std::string_view b);
// The size of a file in bytes; 0 or a DOS code.
int DosFileSize(std::string_view path, uint64_t& size);
