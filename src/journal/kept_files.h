// The kept folders: in each area's directory a hidden folder,
// ".orvanto-kept" (no DOS view shows a name that is no 8.3 name), into
// which a file ORVANTO would erase is moved instead, by a rename on its own
// file system that keeps its permissions and times, until the journal
// record that names it is pruned.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_codes.h"

inline constexpr char kKeptFolderName[] = ".orvanto-kept";

// The kept folder of the directory host_file lies in (with its closing
// '/'), made when it is not there (0777 less the umask, the directory's
// group, and its owner when running as root, as a new file of the area
// gets them). none or an errno: no folder can be made there (a read-only
// file system, a CD-ROM, a full disk, no right to write there).
Errno KeptFolderBeside(const std::string& host_file, std::string& folder);

// Makes the kept folder a kept file's path lies in, as KeptFolderBeside
// does, where it is not there (an undo took the last file out of it). 0 or
// an errno.
Errno MakeKeptFolderFor(const std::string& kept_file);

// A name no file has in folder, for a file called name: the folder,
// then "<seconds>-<pid>-<serial>.<name>".
std::string FreeKeptName(const std::string& folder, const std::string& name);

// Removes the kept folder a file lay in when nothing is left in it, so
// that a directory whose kept files all came back is as it was.
void RemoveKeptFolderIfEmpty(const std::string& kept_file);

// Whether the host path lies in a kept folder.
bool InKeptFolder(const std::string& host_path);

// What the kept folder of a host directory (with or without its closing
// '/') holds; none where there is no folder. none or an errno.
struct KeptSpace {
  int64_t files = 0;
  int64_t bytes = 0;
};
Errno KeptSpaceIn(const std::string& host_dir, KeptSpace& space);
