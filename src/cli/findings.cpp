#include "cli/findings.h"

#include <algorithm>
#include <cstdio>

#include "listing/area_scan.h"

namespace finding {
const FindingKind kUnmappedDrive = {
    "unmapped-drive", "the area's directory lies on a drive nothing maps", kByCheck};
const FindingKind kNoDirectory = {
    "no-directory", "the area's directory is not there, is no directory, or cannot be entered",
    kByCheck};
const FindingKind kUnreadable = {
    "unreadable", "a directory reached but not read through, or a file that could not be read",
    kByCheck | kByTest};
const FindingKind kNotAFile = {"not-a-file", "the listing is not a regular file", kByCheck};
const FindingKind kTooMany = {"too-many", "the listing holds more entries than a listing can",
                              kByCheck};
const FindingKind kTooLarge = {"too-large", "the listing is larger than a listing can be",
                               kByCheck};
const FindingKind kMissing = {"missing", "an entry whose file is not there (F1's OFFLINE)",
                              kByCheck};
const FindingKind kAllMissing = {
    "all-missing", "none of the area's files is there and its drive may not be mounted", kByCheck};
const FindingKind kUnlisted = {"unlisted", "a file that no entry lists (what F8 would offer)",
                               kByCheck};
const FindingKind kNotDosName = {"not-dos-name", "a file DOS cannot see: no 8.3 name", kByCheck};
const FindingKind kBadLine = {"bad-line", "a line a save would drop", kByCheck};
const FindingKind kDuplicate = {"duplicate", "a name an earlier area lists too", kByCheck};
const FindingKind kStaleTemporary = {
    "stale-temporary", "a hidden file an interrupted ORVANTO left", kByCheck};
const FindingKind kSameContent = {"same-content",
                                  "a file of the same bytes as another (--content)", kByCheck};
const FindingKind kKeptFiles = {"kept-files",
                                "the files an area keeps for --undo and the space they take",
                                kByCheck, true};
const FindingKind kDamagedArchive = {"damaged-archive",
                                     "an archive that does not read through whole", kByTest};
const FindingKind kEncrypted = {"encrypted", "an entry that needs a password", kByTest};
const FindingKind kNotAnArchive = {"not-an-archive",
                                   "a file named as an archive that is none", kByTest};
const FindingKind kScanFailed = {"scan-failed", "the scanner found something (--scan-cmd)",
                                 kByTest};
const FindingKind kScanError = {"scan-error", "the scanner failed on the file (--scan-cmd)",
                                kByTest};
}  // namespace finding

namespace {

const FindingKind* const kKinds[] = {
    &finding::kUnmappedDrive, &finding::kNoDirectory,   &finding::kUnreadable,
    &finding::kNotAFile,      &finding::kTooMany,       &finding::kTooLarge,
    &finding::kMissing,       &finding::kAllMissing,    &finding::kUnlisted,
    &finding::kNotDosName,    &finding::kBadLine,       &finding::kDuplicate,
    &finding::kStaleTemporary, &finding::kSameContent,  &finding::kKeptFiles,
    &finding::kDamagedArchive, &finding::kEncrypted,
    &finding::kNotAnArchive,  &finding::kScanFailed,    &finding::kScanError,
};

}  // namespace

std::span<const FindingKind* const> FindingKinds() { return kKinds; }

const FindingKind* FindFindingKind(std::string_view name) {
  for (const FindingKind* kind : kKinds)
    if (name == kind->name) return kind;
  return nullptr;
}

void FindingWriter::Report(int area, const FindingKind& kind, std::string_view name,
                           const std::string& detail) {
  std::string line =
      std::to_string(area) + "\t" + kind.name + "\t" + VisibleText(name) + "\t" + detail + "\n";
  kept_.push_back({area, std::move(line)});
  kept_notes_.push_back(kind.note);
  if (!keep_) Print();
}

void FindingWriter::Print() {
  std::vector<std::size_t> order(kept_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return kept_[a].first < kept_[b].first; });
  for (std::size_t i : order) {
    const auto& [area, line] = kept_[i];
    std::fputs(line.c_str(), stdout);
    ++found_;
    if (kept_notes_[i]) ++notes_;
    if (area != last_area_) ++areas_;
    last_area_ = area;
  }
  kept_.clear();
  kept_notes_.clear();
}

void FindingWriter::PrintSummary(const char* command) const {
  std::printf("%s: %d finding%s in %d area%s\n", command, found_, found_ == 1 ? "" : "s", areas_,
              areas_ == 1 ? "" : "s");
}
