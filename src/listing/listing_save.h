// Writing listings back: the save of the open Listing, the append of one
// entry line to another area's listing, erasing a file, and the one
// replacement path every rewrite takes. A rewrite builds the new listing
// completely in a temporary file beside it and forces it to disk; only then
// does SFFILES.BAK become the previous file and the new one take the
// listing's name. At every instant that name holds a complete listing.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

// Rewrites the area's listing: its header lines kept, then entries
// 1..count of the Listing (none while ListingEmpty); the previous file is
// left as directory + "SFFILES.BAK". A missing listing stops the program
// before anything is written.
void SaveListing(const Text& directory, int area_number, bool cd_rom);

// Appends the line and CR LF to directory + "SFFILES.BBS" (over a trailing
// Ctrl-Z), creating the file when it cannot be opened for appending.
void AppendEntryLine(const Text& directory, const Text& line);

// Deletes the file; a failure is the run-time stop (callers test first).
void EraseFile(const Text& path);

// Makes listing_name hold the header lines and then, when write_entries,
// entries 1..count of the Listing, keeping the previous file as
// backup_name. Every failure removes the temporary files and is the
// run-time stop; the listing's name then still holds the previous file.
void ReplaceListingFile(const Text& listing_name, const Text& backup_name,
                        const std::vector<Text>& header, bool write_entries);

// The same rewrite in three steps, so that a batch can force many new
// listings to disk at once: write the new file beside the listing, force
// the written files to disk, then put each in place.
// What a listing file was when it was read; a batch puts its new file in
// place only over the file it read.
struct FileStamp {
  bool taken = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp StampOf(const std::string& host_path);

struct NewListing {
  Text listing_name, backup_name;
  std::string listing_host, backup_host, temp_host;
  FileStamp read_as;  // when taken: the listing as it was read
};
NewListing WriteNewListing(const Text& listing_name, const Text& backup_name,
                           const std::vector<Text>& header, bool write_entries);
void ForceToDisk(const std::vector<NewListing>& written);
// Makes the previous file the backup and puts the new one in place. When
// the listing has changed since it was read (read_as taken), the new file
// is discarded, nothing else changes and the answer is false.
bool PutInPlace(NewListing& written);
// The run-time stop for a failure while new listings are pending: their
// temporary files are removed first.
[[noreturn]] void StopRewrites(int code, std::string_view what, std::string_view dos_path,
                               const std::string& host_path);
