#include "intake/toss_record.h"

#include <sys/stat.h>

#include <algorithm>

#include "journal/kept_files.h"
#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"

namespace {

std::string NamesText(const std::vector<std::string>& names) {
  if (names.size() > 3) return std::to_string(names.size()) + " files";
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

// What the history says of an area's toss: "FOO.ZIP tossed from
// /srv/fido/inbound, OLD.ZIP replaced".
std::string TossSummary(const TossJournal& journal, const std::string& inbound) {
  std::string from = inbound;
  if (from.size() > 1 && from.back() == '/') from.pop_back();
  if (journal.tossed.empty()) return "the TICs of files tossed before taken from " + from;
  std::string text = NamesText(journal.tossed) + " tossed from " + from;
  if (!journal.replaced.empty()) text += ", " + NamesText(journal.replaced) + " replaced";
  return text;
}

// Puts a pair's file in place as its record's parts say: a copy's source
// into INBOUND's kept folder instead of away, the old file a same-name
// replacement replaces kept first (a second name of it in the kept folder,
// so that the area holds one of the two under the name at every moment;
// where the folder takes no second name, moved there and back on a
// failure).
MoveResult Place(const Placing& placing, FileChange* change, const std::string& from) {
  const bool replace = placing.pair->decision.placement == TossPlacement::kReplace;
  std::string source_to;
  if (change && placing.place != kNoPart &&
      change->Part(placing.place).kind == FilePart::Kind::kCopy) {
    const FilePart& source = change->Part(placing.place + 1);
    if (source.kind == FilePart::Kind::kRename && !MakeKeptFolderFor(source.to))
      source_to = source.to;
  }
  if (!change || !replace || placing.keep_old == kNoPart ||
      change->Part(placing.keep_old).kind != FilePart::Kind::kRename)
    return MoveFileTo(from, placing.target, replace, false, source_to);
  const FilePart& old = change->Part(placing.keep_old);
  if (!MakeKeptFolderFor(old.to) &&
      file_ops::Link(placing.target.c_str(), old.to.c_str()) == 0) {
    if (!SyncDirectoryOf(old.to)) return MoveFileTo(from, placing.target, true, false, source_to);
    file_ops::Unlink(old.to.c_str());
  }
  MoveResult result;
  if (Errno e = change->TakeAwayPart(placing.keep_old)) {
    result.placed = {PlaceFailure::kRename, e};
    return result;
  }
  result = MoveFileTo(from, placing.target, false, false, source_to);
  if (!result.ok()) RenameNoReplace(old.to.c_str(), old.from.c_str());
  return result;
}

std::size_t ReplacedPart(const TossJournal* journal, const std::string& name) {
  if (!journal) return kNoPart;
  auto at = journal->replaced_parts.find(name);
  return at == journal->replaced_parts.end() ? kNoPart : at->second;
}

void PlanReplaced(TossJournal& journal, const std::vector<ReplacedFile>& removals,
                  const std::map<std::string, AreaFileSeen>& seen, const std::string& dir,
                  const Text& area_path, const std::vector<TossPair*>& pending,
                  const std::string& inbound) {
  FileChange& change = *journal.change;
  change.DropFrom(journal.planned);
  journal.replaced_parts.clear();
  for (const ReplacedFile& file : removals) {
    auto at = seen.find(file.name);
    if (at == seen.end()) continue;
    const std::string path = dir + at->second.host_name;
    struct stat st;
    if (file_ops::Lstat(path.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_ino) != file.inode ||
        static_cast<uint64_t>(st.st_dev) != file.device)
      continue;
    journal.replaced_parts[file.name] = change.PlanTakeAway(area_path + Text(file.name), path);
  }
  std::vector<std::string> replaced;
  for (const std::string& name : journal.replaced)
    if (std::find(journal.tossed.begin(), journal.tossed.end(), name) != journal.tossed.end())
      replaced.push_back(name);  // a same-name replacement, planned with its placing
  for (const TossPair* pair : pending)
    replaced.insert(replaced.end(), pair->replaced.begin(), pair->replaced.end());
  journal.replaced = std::move(replaced);
  change.Summary(TossSummary(journal, inbound));
}

