// The open area's listing written back: the save of the Listing, the
// append of one entry line to another area's listing, and erasing a file.
// The save takes the one rewrite transaction (rewrite_transaction.h), which
// keeps what the host appends meanwhile.
#pragma once

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

#include "listing/rewrite/rewrite_transaction.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/read_stamp.h"
#include "platform/text.h"

// The listing file of the open area as LoadListing read it, with its entry
// lines as read (what the journal's record of the save is told from).
struct ListingSource {
  std::string host_path;
  ReadStamp stamp;
  // The entry lines as read, one after another in one block (an open area
  // of 30,000 entries holds them in one allocation, not 30,000): line i
  // ends at ends[i].
  std::string lines;
  std::vector<uint32_t> ends;

  void Keep(std::string_view line) {
    lines.append(line);
    ends.push_back(static_cast<uint32_t>(lines.size()));
  }
  std::vector<std::string_view> Entries() const {
    std::vector<std::string_view> out;
    out.reserve(ends.size());
    std::size_t from = 0;
    for (uint32_t end : ends) {
      out.push_back(std::string_view(lines).substr(from, end - from));
      from = end;
    }
    return out;
  }
};
extern ListingSource ListingReadAs;

// Rewrites the area's listing: its header lines kept, then entries
// 1..count of the Listing (none while ListingEmpty), then the entry lines
// the host appended since LoadListing read the file; the previous file is
// left as directory + "SFFILES.BAK". A missing listing, or an SFFILES.BAK
// that may not be written, stops the program before anything is written.
// The journal records it as "save" (the change from the entries as read).
enum class SaveResult {
  kSaved,
  // The file had been changed in another way meanwhile: the operator's
  // version is written all the same and SFFILES.BAK holds the other one
  // (the caller says so).
  kSavedOverAnotherVersion,
  // Another ORVANTO is rewriting in the directory: nothing was written.
  kBusy,
};
SaveResult SaveListing(const Text& directory, int area_number, bool cd_rom);

// Appends the line and CR LF to directory + "SFFILES.BBS" (over a trailing
// Ctrl-Z), creating the file when it cannot be opened for appending, and
// forces it to disk. A failure is the run-time stop.
void AppendEntryLine(const Text& directory, const Text& line);

// Why a line could not be appended: the DOS code and what the run-time
// stop would name.
struct AppendFailure {
  DosCode code;            // none: the line was appended
  bool disk_full = false;  // no space, the quota reached
  std::string_view what;
  Text dos_path;
  std::string host_path;
  [[noreturn]] void Stop() const;
};
// AppendEntryLine answering its failure instead of stopping. A line that
// could not be written whole, or not forced to disk, is taken out of the
// listing again unless the host has appended after it.
AppendFailure TryAppendEntryLine(const Text& directory, const Text& line);
// The same in a directory the caller has mapped already (MapDosPath of
// directory): a directory that failed to map is the failure to create the
// listing, and nothing is written.
AppendFailure TryAppendEntryLine(const Text& directory, const MappedPath& mapped_dir,
                                 const Text& line);

// Deletes the file; a failure is the run-time stop (callers test first).
void EraseFile(const Text& path);
// The same for a file the caller has mapped already.
void EraseFile(const Text& path, const MappedPath& mapped);

