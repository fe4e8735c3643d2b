// The records of a listing from elsewhere, read in one dialect: each file
// name with its description's lines and, where the dialect gives them, a
// size and a date, in CP437 and free of control bytes, with what was
// passed over counted for the choice of dialect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/listing_dialects.h"
#include "intake/source_lines.h"
#include "listing/entry_fields.h"

struct ImportRecord {
  std::string name;                      // as the listing spells it
  std::vector<std::string> description;  // its lines, blanks cut at both ends,
                                         // none empty at either end
  std::optional<uint64_t> size;          // the size column's bytes
  std::optional<CalendarDate> date;      // the date column, when the calendar has it
  int line = 0;                          // the file's line that names it, from 1
  int converted = 0;  // characters CP437 lacks, written as '?'
  int dropped = 0;    // control bytes (an ANSI sequence once) left out
  // sffiles-bbs: the entry line as the other board has it, its control
  // bytes but the description separator left out.
  std::string entry_line;
};

// What a reading came across, line by line.
struct ReadCounts {
  int records = 0;
  int continuations = 0;  // lines that went on a record's description
  int passed_over = 0;    // lines of text that were neither (headings, comments)
  int rulers = 0, blank = 0;
  int counters = 0;          // records whose counter was left out
  int one_blank = 0;         // records with exactly one blank after the name
  int quoted = 0;            // DESCRIPT.ION names in double quotes
  int dotted = 0;            // DESCRIPT.ION names with an extension
  int other_data = 0;        // DESCRIPT.ION lines with a byte 4
  int sizes = 0, dates = 0;  // records with a size column, a date column
};

// The records of the lines in the dialect, in the file's order. A line that
// is no record and does not go on one (a heading, a ruler, a blank line, a
// comment) is passed over, and ends the record before it.
std::vector<ImportRecord> ReadRecords(const std::vector<SourceLine>& lines, ImportDialect dialect,
                                      ReadCounts* counts = nullptr);
// The same from the file's bytes: SourceLines in the encoding, then
// ReadRecords.
std::vector<ImportRecord> ReadImportRecords(std::string_view bytes, ImportDialect dialect,
                                            TextEncoding encoding);

// The columns a files-bbs-sized listing has between its names and its
// descriptions: a size when more than half of its name lines have one, a
// date likewise; both, wherever found, when neither is that common.
ColumnsAllowed SizedLayout(const std::vector<SourceLine>& lines);
