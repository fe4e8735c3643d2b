// What --check and --test find, as one table: each kind of finding, what it
// means and which commands report it; and the one writer of findings
// ("AREA<TAB>KIND<TAB>NAME<TAB>detail", one a line, in area order) and of
// the summary line after them. The README and the manual page list the
// kinds, and are tested against the table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The commands a kind of finding comes from.
enum FindingBy : unsigned { kByCheck = 1u << 0, kByTest = 1u << 1 };

struct FindingKind {
  const char* name;     // as printed: "missing"
  const char* meaning;  // a line for a reader of the table
  unsigned by;          // FindingBy
  // Told for the operator to know, nothing wrong: it alone does not make
  // the exit status 1.
  bool note = false;
};

// The kinds, one row each.
namespace finding {
extern const FindingKind kUnmappedDrive, kNoDirectory, kUnreadable, kNotAFile, kTooMany,
    kTooLarge, kMissing, kAllMissing, kUnlisted, kNotDosName, kBadLine, kDuplicate, kStaleTemporary,
    kSameContent, kKeptFiles, kDamagedArchive, kEncrypted, kNotAnArchive, kScanFailed, kScanError;
}  // namespace finding

// Every kind, in the order the manual lists them.
std::span<const FindingKind* const> FindingKinds();
// The kind of that name, or null.
const FindingKind* FindFindingKind(std::string_view name);

// Prints findings to standard output as they are made, or keeps them (when
// some come only at the end, as the content check's) and prints them all
// in area order at Print.
class FindingWriter {
 public:
  explicit FindingWriter(bool keep_until_print = false) : keep_(keep_until_print) {}
  // name is DOS text, made visible here; detail is shown as it is given.
  void Report(int area, const FindingKind& kind, std::string_view name, const std::string& detail);
  // Prints what is kept, in area order (findings of one area in the order
  // they were made).
  void Print();
  // "--check: 3 findings in 2 areas", after the findings.
  void PrintSummary(const char* command) const;
  int found() const { return found_; }
  // The findings that are more than notes.
  int problems() const { return found_ - notes_; }
  int areas() const { return areas_; }

 private:
  bool keep_;
  std::vector<std::pair<int, std::string>> kept_;
  int found_ = 0, notes_ = 0, areas_ = 0, last_area_ = 0;
  std::vector<bool> kept_notes_;
};
