// Reading a listing file: its header lines (the other lines before the
// first entry line) and its entry lines.
#pragma once

#include <vector>

#include "listing/listing.h"
#include "platform/dos_file.h"
#include "platform/text.h"

// Reads the open file. Header lines go to header (when given; an empty file
// gives one empty line), entry lines are appended to entries (when given;
// otherwise reading stops at the first entry line). Answers 0 or a DOS code;
// too_many is set, and nothing is appended, when the entries do not fit.
int ReadListingLines(TextReader& reader, std::vector<Text>* header, ListingTable* entries,
                     bool& too_many);
