// The long names a directory's files had before they were given 8.3 names:
// one small record in the directory, under a name DOS does not show
// (kLongNamesFileName), so that a listing from elsewhere that names a
// file by its long name finds it under its short one, and the file lists
// can show it beside the entry.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/durable/file_transactions.h"

struct LongNamePair {
  std::string short_name;  // as DOS shows it: upper case 8.3
  std::string long_name;   // the host name the file had
  friend bool operator==(const LongNamePair&, const LongNamePair&) = default;
};

// The record's bytes: a first line naming the record, then one line per
// pair, "SHORT<TAB>LONG<LF>", the long name with every control byte, DEL
// and '%' written as %XX (a long name may hold any byte but '/' and NUL).
std::string LongNamesBytes(const std::vector<LongNamePair>& pairs);
// The pairs of the record's bytes; a line that is not a pair is passed
// over, and bytes that do not open as the record are none at all.
std::vector<LongNamePair> ParseLongNames(std::string_view bytes);

// The record of the host directory (a directory part: "" or ending in
// '/'). None with no pairs when there is none; otherwise none or the
// errno of the read that failed.
Errno ReadLongNames(const std::string& host_dir, std::vector<LongNamePair>& pairs);
// Replaces the directory's record with the pairs (through a temporary
// file renamed over it, forced to disk); with no pairs the record is
// removed instead.
ReplaceResult WriteLongNames(const std::string& host_dir, const std::vector<LongNamePair>& pairs);

// Names compared as a long-name lookup compares them: a-z as A-Z.
using LongNameKey = std::string;
LongNameKey LongNameKeyOf(std::string_view name);

// The pairs still true of a directory: the short name is there, the long
// name is not (a rename a killed run meant to make and did not is no pair).
// holds tells whether the directory holds a name, in any letter case.
template <typename Holds>
std::vector<LongNamePair> PairsStillTrue(const std::vector<LongNamePair>& pairs, Holds holds) {
  std::vector<LongNamePair> kept;
  for (const LongNamePair& pair : pairs)
    if (holds(pair.short_name) && !holds(pair.long_name)) kept.push_back(pair);
  return kept;
}

// The short names of the pairs, each under the long name's key.
std::unordered_map<LongNameKey, std::string> ShortNamesByLongName(
    const std::vector<LongNamePair>& pairs);

// The long names of the files of a host directory (a directory part) by
// their 8.3 names, as the file lists show them beside the entries: the
// record's pairs whose long name is no longer there. Empty without a
// record, or when it cannot be read (the lists only show names).
std::unordered_map<std::string, std::string> LongNamesByShortName(const std::string& host_dir);
