// The entry line a newly catalogued file receives, and its description:
// the one its archive brings along (FILE_ID.DIZ, DESC.SDI), fitted to the
// entry line, or the placeholder.
#pragma once

#include <string>
#include <vector>

#include "listing/entry_line.h"
#include "platform/text.h"

// The description of a new entry whose archive brings none.
inline constexpr char kNoDescriptionText[] = "[No Description Provided]";

// The longest description an entry line holds: it starts in column 34 and
// the line ends by column 255.
constexpr std::size_t kMaxDescriptionLength = Text::kMaxLength - (kDescriptionColumn - 1);

// The description text (from column 34) made of a description's lines: the
// first line_count of them (brought into 1..5, the editor's range), blank
// lines at their end dropped, joined by kDescriptionSeparator and cut to
// kMaxDescriptionLength, without a separator or spaces left dangling at the
// cut. Empty when nothing of the text remains.
Text DescriptionFromLines(const std::vector<std::string>& lines, int line_count);

// The description for a newly catalogued file (a host path): its archive's,
// as above, or kNoDescriptionText.
Text NewEntryDescription(const std::string& host_path, int line_count);

// The entry line for a newly catalogued file, as F8 makes it before the
// editor opens and --catalog writes it: NameAndSizeFields, the date (the
// caller's "MM-DD-YY", today's), and NewEntryDescription of the file (a
// host path) for the system's description line count.
Text NewEntryLine(const Text& name, uint64_t size, const Text& date, const std::string& host_path);

// The same for a file that comes with description lines of its own (a TIC's,
// another listing's): they are cut as an archive's are, and the archive's
// description (then the placeholder) is taken only when they hold no text.
// line_count is the system's DescriptionLineCount(), read once by a caller
// that makes many lines.
Text NewEntryLine(const Text& name, uint64_t size, const Text& date, const std::string& host_path,
                  const std::vector<std::string>& given_lines, int line_count);
