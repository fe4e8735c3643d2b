// What a toss writes in a mailer's inbound directory besides moving files
// into the areas: a bad pair moved into the bad folder with its reason
// beside it, and the record of the files a Replaces removes, written down
// before the listing that drops their entries goes in place, so that a
// toss killed between the two leaves them to the next one.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_codes.h"

// The reason file beside a bad TIC in the bad folder: its name there and
// this.
inline constexpr char kBadReasonSuffix[] = ".reason";

struct BadMove {
  int err = 0;            // 0, or the errno of the step that failed
  std::string failed;     // that step ("create", "write", "move"), for the message
  std::string tic_as;     // the names the TIC and its file got in the bad folder
  std::string payload_as;
};

// Moves the pair (the TIC and, when payload is not "" and a regular file
// is there, its file; names in INBOUND) into bad_dir, which is created
// when missing: each under its own name, or where that is taken (in any
// letter case) under the name and ".1", ".2", ..., never replacing. The
// reason text goes first into "<the TIC's name there>.reason", forced to
// disk (replacing only such a file that a killed toss left for a TIC that
// never came); then the file, then the TIC, so that a kill leaves no file
// of a pair in INBOUND without its TIC. A file that cannot be moved stays
// with its TIC in INBOUND (err).
BadMove MoveToBadFolder(const std::string& inbound_dir, const std::string& tic_name,
                        const std::string& payload, const std::string& bad_dir,
                        const std::string& reason_text);

// A file that a Replaces removes from an area once its listing no longer
// names it: the area (index), its name and the file's identity as it was
// seen, so that only that very file is ever removed.
struct ReplacedFile {
  int area_index = 0;
  std::string name;  // an 8.3 name, upper case
  uint64_t device = 0, inode = 0;
  friend bool operator==(const ReplacedFile&, const ReplacedFile&) = default;
};

// The record's name in INBOUND.
inline constexpr char kReplacedRecordName[] = ".toss-replaced";

// Writes the record whole (a temporary file forced to disk and renamed
// over the old one). None or an errno.
Errno WriteReplacedRecord(const std::string& inbound_dir, const std::vector<ReplacedFile>& files);
// Reads it; a record that is not there holds nothing. Lines that do not
// parse are passed over. None or an errno.
Errno ReadReplacedRecord(const std::string& inbound_dir, std::vector<ReplacedFile>& files);
// Removes it (and forces INBOUND to disk). None or an errno; none to remove
// is none.
Errno RemoveReplacedRecord(const std::string& inbound_dir);
