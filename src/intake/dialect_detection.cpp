#include "intake/dialect_detection.h"

#include "intake/import_records.h"
#include "intake/source_lines.h"

namespace {

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

DialectChoice Choice(ImportDialect dialect, const std::string& why) {
  return {dialect, std::string(DialectName(dialect)) + ": " + why};
}

DialectChoice NoListing(const std::string& why) { return {std::nullopt, "no listing: " + why}; }

// The lines of text that a reading made nothing of, as a
// sentence's tail.
std::string PassedOver(const ReadCounts& counts) {
  if (counts.passed_over == 0) return "";
  return ", " + Count(counts.passed_over, "line is", "lines are") + " passed over";
}

// True when a FILES.BBS reading found too little of a listing in the text.
bool TooLittle(const ReadCounts& counts) {
  const int listed = counts.records + counts.continuations;
  return (listed + counts.passed_over) > listed * 4;
}

DialectChoice TooLittleOf(const ReadCounts& counts) {
  const int text = counts.records + counts.continuations + counts.passed_over;
  return NoListing("only " + std::to_string(counts.records + counts.continuations) + " of " +
                   std::to_string(text) +
                   " lines of text start with a file name or continue a description");
}

}  // namespace

DialectChoice DetectDialect(std::string_view bytes, TextEncoding encoding) {
  if (std::optional<std::string> why = NotTextReason(bytes)) return NoListing(*why);
  const std::vector<SourceLine> lines = SourceLines(bytes, encoding);
  ReadCounts own, plain, sized, described;
  ReadRecords(lines, ImportDialect::kSffilesBbs, &own);
  ReadRecords(lines, ImportDialect::kFilesBbs, &plain);
  ReadRecords(lines, ImportDialect::kFilesBbsSized, &sized);
  ReadRecords(lines, ImportDialect::kDescriptIon, &described);

  if (own.records > 0 && own.records * 10 >= sized.records * 9 && sized.continuations == 0)
    return Choice(ImportDialect::kSffilesBbs,
                  Count(own.records, "line is an entry line", "lines are entry lines") +
                      " as the host writes them (a comma in column 18 or a hyphen in column 26, "
                      "a date in columns 24-31)" + PassedOver(own) +
                      ", and no line continues a description");

  const bool files_bbs_only = plain.continuations > 0 || plain.counters > 0;
  // Prose, too, is words and blanks; most names of files have an extension.
  const bool named_like_files = described.dotted * 2 >= described.records;
  if (described.quoted + described.other_data > 0 && !files_bbs_only && named_like_files) {
    std::string why;
    if (described.quoted > 0)
      why = Count(described.quoted, "name stands", "names stand") + " in double quotes";
    if (described.other_data > 0)
      why += (why.empty() ? "" : " and ") +
             Count(described.other_data, "line holds", "lines hold") +
             " another program's data after a byte 4";
    return Choice(ImportDialect::kDescriptIon, why);
  }

  if (sized.records > 0 && (sized.sizes * 4 >= sized.records * 3 || sized.dates * 4 >= sized.records * 3)) {
    if (TooLittle(sized)) return TooLittleOf(sized);
    return Choice(ImportDialect::kFilesBbsSized,
                  "a size column on " + std::to_string(sized.sizes) + " and a date column on " +
                      std::to_string(sized.dates) + " of " +
                      Count(sized.records, "name line", "name lines") + PassedOver(sized));
  }

  if (described.records > 0 && described.passed_over == 0 && described.rulers == 0 &&
      described.one_blank * 10 >= described.records * 9 && !files_bbs_only && named_like_files)
    return Choice(ImportDialect::kDescriptIon,
                  "every line names a file, " + std::to_string(described.one_blank) + " of " +
                      std::to_string(described.records) + " with one blank before the description");

  if (plain.records > 0) {
    if (TooLittle(plain)) return TooLittleOf(plain);
    std::string why = Count(plain.records, "line starts", "lines start") + " with a file name";
    if (plain.continuations > 0)
      why += ", " + Count(plain.continuations, "line continues", "lines continue") + " a description";
    return Choice(ImportDialect::kFilesBbs, why + PassedOver(plain));
  }
  return NoListing("no line starts with a file name");
}
