// What The Unarchiver's lsar prints, read back: the JSON listing of
// `lsar -j` (only what the archive reader needs of each entry) and the
// verdicts of `lsar -t`. Both come from a hostile archive's names, so
// neither trusts a byte of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/archive_integrity.h"

struct LsarEntry {
  std::string name;        // XADFileName, as lsar decoded it (UTF-8)
  int64_t index = -1;      // XADIndex: what unar -i takes
  uint64_t size = 0;       // XADFileSize (0 when not given)
  bool directory = false;  // XADIsDirectory
  bool link = false;       // XADIsLink
  bool encrypted = false;  // XADIsEncrypted
};

// The entries of a listing; false when the text is not one (broken JSON,
// no "lsarContents" array, nesting past any real listing's).
bool ParseLsarListing(std::string_view json, std::vector<LsarEntry>& entries);

// The findings of `lsar -t /dev/stdin` from its output (standard output
// and error together) and exit status: an entry whose verdict is not "OK."
// is damaged, one that asks for a password encrypted, an archive lsar does
// not recognise not an archive. A failed exit with no verdict to show for
// it is damage all the same.
std::vector<ArchiveFinding> ParseLsarTest(std::string_view output, int exit_status);
