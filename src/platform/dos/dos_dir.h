// Directories and names as DOS sees them: the one read of a directory's
// names every lookup and search takes, the directory search (only ordinary
// files with valid 8.3 names, upper case), which files of an area's
// directory are its own files, renaming that never replaces, erasing, and
// whether two paths lie on the same drive.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/dos/dos_name.h"
#include "platform/file_identity.h"
#include "platform/dos/dos_path.h"

class WorkProgress;

// The record of the long names a directory's files had before they were
// given 8.3 names (listing/long_names.h), in the directory itself.
inline constexpr std::string_view kLongNamesFileName = ".orvanto.longnames";

// Whether a file in an area's directory is one of the area's files: one an
// entry may name, a catalogue offers and a check reports. Every file is one
// except the listing's own - SFFILES.BBS, SFFILES.BAK and SFFILES.<number>,
// in any letter case (CD-ROM listings all lie in one directory, which an
// ordinary area may share) - ORVANTO's hidden temporary files and its
// record of long names.
bool IsAreaFile(std::string_view name);

// One read of a host directory's names, each kept under its upper-case
// form, for lookups by name and for the DOS view. Two strings a name and
// nothing more: a directory of many thousand files is held in little room.
class DirectoryNames {
 public:
  // Reads the names of the directory open as dir_fd, through the fault
  // seam. None or an errno.
  Errno Read(int dir_fd);
  // The host spelling a lookup of name picks (PickSpelling); null when none.
  const std::string* Spelling(std::string_view name) const;
  // Drops a host name, so later lookups no longer find it.
  void Forget(const std::string& host_name);
  // Every name DOS can hold, once, as (upper-case name, the spelling a
  // lookup of it picks), in name order; valid while the names are.
  std::vector<std::pair<const std::string*, const std::string*>> DosNames() const;
  // The names DOS cannot hold, sorted.
  std::vector<std::string> OtherNames() const;

 private:
  struct Name {
    std::string up;    // UpperDosName(host)
    std::string host;  // as the directory spells it
  };
  // The spellings of one upper-case name, [first, last).
  std::pair<std::size_t, std::size_t> Spellings(std::string_view up) const;
  // The one of [first, last) a lookup of name picks.
  const std::string* Pick(std::size_t first, std::size_t last, std::string_view name) const;

  std::vector<Name> names_;  // by upper-case name, then by spelling
};

struct DosDirEntry {
  std::string name;   // upper case 8.3 name
  uint64_t size = 0;  // in bytes
  std::string host_name;  // its spelling in the directory (ScanDosDirectory's)
  // The file as the scan found it (the one its links lead to).
  FileIdentity seen;
};

// What ScanDosDirectory gathers besides the files.
struct DosScanWants {
  bool area_files_only = false;  // IsAreaFile, of the files and the hidden names
  bool hidden = false;           // DosDirectory::hidden
  bool not_regular = false;      // DosDirectory::not_regular
  // Only the files whose upper-case name it accepts are looked at (any
  // when empty), which keeps a search for a few names in a directory of
  // thousands of files cheap.
  std::function<bool(std::string_view name)> wanted;
  // Hears how many of the directory's DOS names have been looked at.
  WorkProgress* progress = nullptr;
};

struct DosDirectory {
  // The files DOS shows, in name order: regular files and links to them
  // that another user has not planted (file_ops::StatAreaFileAt), each
  // name once (where host names differ only in case, the one a lookup
  // picks).
  std::vector<DosDirEntry> files;
  // Regular files whose names DOS cannot hold, so that neither the host
  // nor the catalogue ever sees them; host names, sorted.
  std::vector<std::string> hidden;
  // What stands under a name DOS can hold but is neither a regular file
  // nor a directory (a FIFO, a socket, a device), which nothing opens;
  // upper-case names, in name order.
  std::vector<std::string> not_regular;
  // The file of that name (any case), or null.
  const DosDirEntry* Find(std::string_view name) const;
};

// One read of the host directory (a host path; empty for the current
// directory). None or an errno.
Errno ScanDosDirectory(const std::string& host_dir, const DosScanWants& wants, DosDirectory& view);

// The files of the directory named by a DOS path that DOS would show
// (ScanDosDirectory). Answers none or a DOS code (3 for a missing directory).
DosCode ReadDosDirectory(std::string_view dos_dir, std::vector<DosDirEntry>& files);
// The same, giving only the files whose upper-case name `wanted` accepts.
DosCode ReadDosDirectory(std::string_view dos_dir, std::vector<DosDirEntry>& files,
                     const std::function<bool(std::string_view name)>& wanted,
                     WorkProgress* progress = nullptr);

// Renames a file, also into another directory of the same drive; an
// existing target is never replaced (5), another drive gives 17.
DosCode RenameFile(std::string_view from, std::string_view to);
// The same for paths the caller has mapped already (an error of either is
// the answer).
DosCode RenameFile(const MappedPath& from, const MappedPath& to);
// Deletes a file; none or a DOS code.
DosCode EraseHostFile(std::string_view path);
DosCode EraseHostFile(const MappedPath& path);
// True when both paths exist and lie on one file system.
bool SameDrive(std::string_view a, std::string_view b);
bool SameDrive(const MappedPath& a, const MappedPath& b);
// The size of a file in bytes; none or a DOS code.
DosCode DosFileSize(std::string_view path, uint64_t& size);
