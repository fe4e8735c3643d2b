// DOS paths on the host file system: a drive letter names the directory in
// ORVANTO_DRIVE_<letter> (read at each use) or, failing that, the one a
// DOSBox configuration mounts it on (dosbox_conf.h); backslashes separate components,
// a path without a drive is relative to the current directory and a Unix
// absolute path is taken as it is. Components are matched without regard to
// case, as DOS does; an exact match is always preferred. "." and ".." are
// resolved by name, as DOS does: ".." at a drive's root stays at its root.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos/dos_name.h"

struct MappedPath {
  // None, or the DOS code: 3 for an unmapped drive or missing directory,
  // the code of the failure when a directory on the way could not be looked
  // at or read (so that a name is never taken to be missing when it may be
  // there).
  DosCode error;
  std::string host;  // the host path (as far as it could be mapped on failure)
  // The last component was seen, as it was mapped, to be there and to be no
  // symbolic link.
  bool no_link = false;
  // The errno of the look that failed, where one did (none for a missing
  // directory or an unmapped drive): what a report says of the failure.
  Errno cause;
  // A Unix path: a name that is not there keeps its spelling.
  bool unix_path = false;
};

// Maps a DOS path. Every component that exists is given its host spelling;
// a last component that does not exist is given the spelling DOS would
// create it with (upper case, for a valid 8.3 name), except in a Unix path.
MappedPath MapDosPath(std::string_view dos_path);

// Maps one name (a file's, no path) in a directory the caller has mapped
// already, as MapDosPath maps the last component of the directory's path
// and the name: the host spelling of a name that is there, else the one DOS
// creates it with. A directory that is not there is error 3; the error of
// a directory that failed to map is handed on. For a command that works in
// one directory, so that it maps the directory once and each file once.
MappedPath MapNameIn(const MappedPath& dir, std::string_view name);

// While one lives, MapDosPath remembers the directories it has mapped and
// looks each up on the host only once: for a batch that maps the files of
// many areas in a short time. A directory renamed meanwhile keeps the
// spelling it was first mapped with (its files are then not found).
class MappedDirectoryCache {
 public:
  MappedDirectoryCache();
  ~MappedDirectoryCache();
  MappedDirectoryCache(const MappedDirectoryCache&) = delete;
  MappedDirectoryCache& operator=(const MappedDirectoryCache&) = delete;
};

// While one lives, a lookup that must search a directory for a name in
// another letter case (MapDosPath, MapNameIn) reads that directory's names
// once and keeps them: a command's run maps the areas through the drive's
// folder of a thousand names without reading it per area. Never stale:
// each use of the kept names first takes the directory's status (one stat),
// and they are read again when the directory is another one, or its times
// show a change since they were read, or they were read within the clock
// tick of its last change (when its times could not show a later one).
class DirectoryViews {
 public:
  DirectoryViews();
  ~DirectoryViews();
  DirectoryViews(const DirectoryViews&) = delete;
  DirectoryViews& operator=(const DirectoryViews&) = delete;
};

// The host spelling MapDosPath gives a last component `name` in a directory
// holding `names`: the one PickSpelling picks, else the spelling DOS
// creates it with. For a caller that has just listed the directory.
std::string SpellingAmong(const std::vector<std::string>& names, std::string_view name);

// The host path of a DOS path whose every component is spelled on the host
// as it is written, made without looking at the disk: where a file opens
// under it, MapDosPath gives the same path (it prefers exact spellings).
// The error only of an unmapped drive.
MappedPath SpelledAsGiven(std::string_view dos_path);

// A drive mounted besides the environment, as a DOSBox configuration does.
struct DriveMount {
  char letter = 0;     // upper case
  std::string host;    // the host directory
  bool cd_rom = false; // mounted as a CD-ROM
};

// Replaces the mounted drives (at most one per letter; the first wins).
void SetMountedDrives(const std::vector<DriveMount>& drives);
// The host directory drive `letter` maps to: ORVANTO_DRIVE_<letter> when it
// is set and not empty, else the mounted drive's, else empty (not mapped).
std::string DriveDirectory(char letter);
// True when the letter is mounted as a CD-ROM and ORVANTO_DRIVE_<letter>
// does not map it elsewhere.
bool IsCdRomDrive(char letter);
// True when the DOS path names a CD-ROM drive ("D:\FILES\" with D one).
bool IsOnCdRomDrive(std::string_view dos_path);

// The host path as an absolute path, for reports (relative ones are taken
// from the current directory).
std::string AbsoluteHostPath(const std::string& host_path);
