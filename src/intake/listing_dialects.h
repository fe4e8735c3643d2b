// The dialects of other boards' listings and what each makes of one line:
// a FILES.BBS name line (its name, the counter, the size and date columns,
// where its description starts), a continuation line, a ruler; a
// DESCRIPT.ION line; the host's own entry line. Lines here are CP437, and
// a FILES.BBS line has had its TABs expanded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "listing/entry_fields.h"

enum class ImportDialect { kFilesBbs, kFilesBbsSized, kDescriptIon, kSffilesBbs };

// Every dialect, in the order the operator is shown them.
inline constexpr ImportDialect kImportDialects[] = {
    ImportDialect::kFilesBbs, ImportDialect::kFilesBbsSized, ImportDialect::kDescriptIon,
    ImportDialect::kSffilesBbs};

// "files-bbs", "files-bbs-sized", "descript-ion", "sffiles-bbs".
const char* DialectName(ImportDialect dialect);
// The dialect of that name (any letter case), or none.
std::optional<ImportDialect> DialectNamed(std::string_view name);

// True for a line of blanks only (or nothing).
bool IsBlankLine(std::string_view line);
// True for a ruler: at least three characters and nothing but blanks,
// - = _ ~ * + | # and the code page's box and block characters.
bool IsRuler(std::string_view line);

// A size column: digits, with or without thousands separators (',' or '.',
// groups of three), optionally followed by K, M or G (KiB, MiB, GiB) and a
// B. The size in bytes, or none.
std::optional<uint64_t> SizeToken(std::string_view token);
// True when the token is shaped as a date column: MM-DD-YY, MM/DD/YY,
// MM-DD-YYYY, MM/DD/YYYY (a month or day of one digit too) or YYYY-MM-DD;
// date is then the day, when the calendar has it (a two-digit year below
// 80 is 20YY, as the listing's own dates are read).
bool DateToken(std::string_view token, std::optional<CalendarDate>& date);

// Which columns a FILES.BBS dialect reads between the name and the
// description.
struct ColumnsAllowed {
  bool size = false, date = false;
};

struct NameLine {
  std::string_view name;
  std::string_view description;        // the first line's text, blanks cut at both ends
  std::size_t description_column = 0;  // where it starts (from 0), or where it would
  std::size_t blanks_after_name = 0;
  bool counter = false;  // a download counter "[12]" stood before it
  bool has_size = false, has_date = false;
  bool size_first = false;  // both columns, the size before the date
  uint64_t size = 0;
  std::optional<CalendarDate> date;  // none also for a date column off the calendar
};

// The line as a FILES.BBS record's first line: a file name in column 1
// (no blank or control code in it, none of " * ? < > |, a letter, digit or
// one of _ $ ! % & ' ( ) { } @ ^ ` ~ or a code above 127 first, not ending
// in . , : ; and, without a dot, no lower-case letter: a heading's first
// word is no file), then after blanks the allowed columns in either order,
// a counter, the description. None for any other line.
std::optional<NameLine> ReadNameLine(std::string_view line, ColumnsAllowed columns);

// The text a FILES.BBS line adds to the description that starts in
// description_column: a line of blanks up to that column (or beyond), or
// of at least one blank and then |, + or >. None for any other line.
std::optional<std::string_view> ContinuationText(std::string_view line,
                                                 std::size_t description_column);

struct DescriptIonLine {
  std::string_view name;
  std::string_view description;  // up to a byte 4, blanks cut at both ends
  std::size_t blanks_after_name = 0;
  bool quoted = false;      // the name stood in double quotes
  bool other_data = false;  // a byte 4 and another program's data followed
};
// The line as DESCRIPT.ION has it: the name in column 1, in double quotes
// when it holds a blank, then blanks and the description. None for a line
// that starts with a blank, a quote left open, a name holding a control
// code.
std::optional<DescriptIonLine> ReadDescriptIonLine(std::string_view line);

// True for the host's own entry line: an entry line (IsEntryLine) with a
// name in column 1 (no control code in its field) and a date shaped
// MM-DD-YY in columns 24-31, as the host and ORVANTO write them.
bool IsOwnEntryLine(std::string_view line);
