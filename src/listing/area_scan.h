// What the command line reads of an area: its listing's lines split the way
// a save would keep them, and its directory both as DOS sees it and as the
// host holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "listing/entry_file.h"
#include "listing/read/listing_file.h"
#include "listing/listing_save.h"
#include "platform/dos/dos_dir.h"
#include "platform/text.h"

// How a read of the area's listing went.
struct AreaListingRead {
  bool present = false;       // false: no listing (a free slot, a removed directory)
  bool not_regular = false;   // a FIFO, device, socket or directory in its place
  // More entry lines or bytes than a listing holds: no line is kept, and
  // the listing must be left as it is.
  ListingRefusal refused = ListingRefusal::kNone;
  ReadStamp read_as;          // the file as it was read
};

// The area's listing as the command line reads it: its lines split the
// way a save would keep them.
struct AreaListing : ListingLines, AreaListingRead {};

// Reads the area's listing into lines (ReadListing: what the host appends
// meanwhile is read up to where the read began, never waited for, and no
// lock is taken); a failure other than a missing file or directory, or
// something that is not a regular file in its place, is the run-time stop.
AreaListingRead ReadAreaListingInto(int area_index, ListingLineSink& lines);
// The same into an AreaListing, keeping the first keep_dropped of the
// lines a save would drop (ListingLines).
AreaListing ReadAreaListing(int area_index, std::size_t keep_dropped = 0);

// Why a listing is left as it is, after its DOS path: "holds more than
// 32767 entries", "is larger than 64 MiB"; empty for kNone.
std::string RefusalText(ListingRefusal refused);

// The area's files in one read of its host directory (a host path) as DOS
// sees them (ScanDosDirectory): only the area's own files (IsAreaFile), and
// the regular files DOS cannot name. readable: the directory could be read;
// error: why it could not (an errno).
struct DirectoryScan : DosDirectory {
  bool readable = false;
  int error = 0;
};
DirectoryScan ScanDirectory(const std::string& host_directory);

// The area's file an entry names, or null: names that could reach outside
// the area or name its own listing files are never looked up.
const DosDirEntry* AreaFile(const DirectoryScan& scan, const Text& name);

// A DOS text with its control bytes made visible for the user's locale
// (platform/visible_text.h).
std::string VisibleText(std::string_view text);

// The detail of an `unreadable` finding, a directory or file reached but
// not read: "/srv/bbs/FILES: cannot be read (Input/output error)", the
// host path made absolute and visible.
std::string UnreadableDetail(const std::string& host_path, int error);
