// --import FILE AREA: another board's listing (a FILES.BBS in its dialect,
// a DESCRIPT.ION, another board's SFFILES.BBS) read as records, and each
// record's file looked up in the area's DOS view: a file there and not
// listed gets a new entry line with the record's description, at the end
// of the listing in FILE's order; one listed is left as it is or, with
// --replace-descriptions, given the record's description. A transform on
// the one area batch, so the area's listing changes all at once or not at
// all, and what the host appends meanwhile is kept. One line per record,
// "AREA<TAB>imported<TAB>NAME", "AREA<TAB>not-found<TAB>NAME", ..., and a
// summary line. Exit 0 when every record's file was found, 1 when one was
// not found or not 8.3 (or the area was left alone), 2 when the run could
// not start.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/area_transform.h"
#include "cli/command.h"
#include "cli/options.h"
#include "intake/dialect_detection.h"
#include "intake/import_records.h"
#include "intake/small_file.h"
#include "intake/source_lines.h"
#include "intake/text_encoding.h"
#include "listing/entry_description.h"
#include "listing/entry_file.h"
#include "listing/entry_line.h"
#include "listing/long_names.h"
#include "platform/cp437.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/dos_path.h"
#include "platform/seam/file_ops.h"
#include "platform/visible_text.h"
#include "records/system_record.h"
#include "text/format.h"

namespace {

// No listing of any board comes near this; a larger file is refused whole.
constexpr std::size_t kMostImportBytes = 64u << 20;
// The years an entry's two-digit year can stand for (below 80 is 20YY).
constexpr int kFirstListedYear = 1980, kLastListedYear = 2079;

// The outcome of a record, as its line names it.
constexpr const char kImported[] = "imported";
constexpr const char kReplaced[] = "description-replaced";
constexpr const char kAlreadyListed[] = "already-listed";
constexpr const char kNotFound[] = "not-found";
constexpr const char kNot83[] = "not-8.3";
constexpr const char kDuplicate[] = "duplicate";
constexpr const char kConverted[] = "converted";
// The summary's order.
constexpr const char* kOutcomes[] = {kImported,  kReplaced, kAlreadyListed, kDuplicate,
                                     kConverted, kNotFound, kNot83};

std::string ShownHost(std::string_view host) {
  static const bool utf8 = LocaleIsUtf8();
  return VisibleText(host, TextOrigin::kHost, utf8);
}

void SayCannotStart(const std::string& text) {
  std::fprintf(stderr, "orvanto: %s; nothing imported\n", text.c_str());
}

std::string DirectoryPart(const std::string& host) {
  if (host.empty() || host.back() == '/') return host;
  return host + "/";
}

Text DateText(int year, int month, int day) {
  return TwoDigitText(month) + "-" + TwoDigitText(day) + "-" + TwoDigitText(year % 100);
}

// The record's date where it can stand in an entry line, else the file's
// modification date.
Text EntryDateFor(const ImportRecord& record, const DosDirEntry& file) {
  if (record.date && record.date->year >= kFirstListedYear && record.date->year <= kLastListedYear)
    return DateText(record.date->year, record.date->month, record.date->day);
  std::tm local{};
  const std::time_t modified = static_cast<std::time_t>(file.seen.modified_ns / 1000000000);
  if (localtime_r(&modified, &local) == nullptr) return ShortDate();
  return DateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// What a record becomes in the area: the whole of the imported listing,
// read once, and the rules it is taken in by.
struct ImportPlan {
  ImportDialect dialect = ImportDialect::kFilesBbs;
  std::vector<ImportRecord> records;
  bool replace_descriptions = false;
};

// The description a record gives an entry (from column 34): its lines
// joined and cut as the catalogue cuts an archive's, or for the host's own
// entry line its description as it stands.
Text RecordDescription(const ImportPlan& plan, const ImportRecord& record, int line_count) {
  if (plan.dialect == ImportDialect::kSffilesBbs) {
    const std::size_t column = kDescriptionColumn - 1;
    if (record.entry_line.size() <= column) return Text();
    return Text(std::string_view(record.entry_line).substr(column));
  }
  return DescriptionFromLines(record.description, line_count);
}

// The host's own entry line taken as it is, its name and size fields made
// the file's where they are not.
Text OwnEntryLineFor(const ImportRecord& record, const DosDirEntry& file) {
  const Text line(record.entry_line);
  const Text fields = NameAndSizeFields(Text(file.name), file.size);
  if (line.Copy(1, fields.size()) == fields) return line;
  return fields + line.view().substr(std::min(line.size(), fields.size()));
}

class AreaImport {
 public:
  AreaImport(const ImportPlan& plan, const DirectoryScan& scan,
             const std::vector<LongNamePair>& long_names, const MappedPath& dir)
      : plan_(plan), scan_(scan), dir_(dir), line_count_(DescriptionLineCount()) {
    for (const std::string& name : scan.hidden) hidden_.insert(LongNameKeyOf(name));
    by_long_ = ShortNamesByLongName(PairsStillTrue(long_names, [&](const std::string& name) {
      return scan.Find(name) != nullptr || hidden_.count(LongNameKeyOf(name)) != 0;
    }));
  }

  // The listing's entries with the records taken in; false with problem
  // when a new file cannot be looked up.
  bool Take(std::vector<Text>& entries, std::vector<Change>& changes, std::string& problem) {
    std::unordered_map<std::string, std::size_t> listed;
    for (std::size_t i = 0; i < entries.size(); ++i)
      listed.emplace(UpperDosName(EntryName(entries[i]).view()), i);
    std::unordered_map<std::string, int> taken;  // the DOS name, the record line that took it
    for (const ImportRecord& record : plan_.records) {
      bool by_long_name = false;
      const DosDirEntry* file = FileOf(record, by_long_name);
      const std::string detail = by_long_name ? "named " + record.name : std::string();
      if (file == nullptr) {
        if (!IsDosName(record.name) && !by_long_name)
          changes.push_back({kNot83, record.name, Not83Detail(record), false});
        else
          changes.push_back({kNotFound, record.name, detail, false});
      } else if (auto [it, first] = taken.emplace(file->name, record.line); !first) {
        changes.push_back({kDuplicate, file->name,
                           "line " + std::to_string(record.line) + " names it again after line " +
                               std::to_string(it->second),
                           false});
      } else if (auto at = listed.find(file->name); at != listed.end()) {
        Text& entry = entries[at->second];
        if (plan_.replace_descriptions && Replace(record, entry))
          changes.push_back({kReplaced, file->name, detail});
        else
          changes.push_back({kAlreadyListed, file->name, detail, false});
      } else {
        std::optional<Text> line = NewLine(record, *file, problem);
        if (!line) return false;
        entries.push_back(*line);
        listed.emplace(file->name, entries.size() - 1);
        changes.push_back({kImported, file->name, detail});
      }
      if (record.converted > 0)
        changes.push_back({kConverted, record.name,
                           std::to_string(record.converted) +
                               (record.converted == 1 ? " character" : " characters") +
                               " CP437 lacks made '?'",
                           false});
    }
    return true;
  }

 private:
  // The area's file the record names: by its 8.3 name in the DOS view, or
  // by the long name it had before it was given one.
  const DosDirEntry* FileOf(const ImportRecord& record, bool& by_long_name) const {
    if (IsDosName(record.name)) return scan_.Find(record.name);
    // The long name is the host's spelling: UTF-8 of the record's CP437
    // text, or the record's bytes as they are.
    std::string utf8;
    AppendCp437AsUtf8(utf8, record.name);
    const std::string* spellings[] = {&utf8, &record.name};
    for (const std::string* spelling : spellings) {
      auto it = by_long_.find(LongNameKeyOf(*spelling));
      if (it == by_long_.end()) continue;
      by_long_name = true;
      return scan_.Find(it->second);
    }
    return nullptr;
  }

  std::string Not83Detail(const ImportRecord& record) const {
    std::string utf8;
    AppendCp437AsUtf8(utf8, record.name);
    if (hidden_.count(LongNameKeyOf(utf8)) || hidden_.count(LongNameKeyOf(record.name)))
      return "the file is there under this long name; --rename-long gives it an 8.3 name";
    return "";
  }

  // The record's description in place of the entry's; false when it gives
  // none or the same.
  bool Replace(const ImportRecord& record, Text& entry) const {
    const Text description = RecordDescription(plan_, record, line_count_);
    if (description.empty()) return false;
    const Text replaced =
        PadRight(entry.Copy(1, kDescriptionColumn - 1), kDescriptionColumn - 1, ' ') + description;
    if (replaced == entry) return false;
    entry = replaced;
    return true;
  }

  std::optional<Text> NewLine(const ImportRecord& record, const DosDirEntry& file,
                              std::string& problem) const {
    if (plan_.dialect == ImportDialect::kSffilesBbs) return OwnEntryLineFor(record, file);
    const Text description = RecordDescription(plan_, record, line_count_);
    std::string host_path;
    if (description.empty()) {
      // Only a record without a description sends the catalogue into the
      // file for its archive's: that file must be the one looked up.
      const MappedPath mapped = MapNameIn(dir_, file.name);
      if (mapped.error) {
        problem = file.name + " cannot be looked up (" +
                  (mapped.cause ? std::strerror(mapped.cause.value) : "no such directory") +
                  "); the area is left as it is";
        return std::nullopt;
      }
      host_path = mapped.host;
    }
    return NewEntryLine(Text(file.name), file.size, EntryDateFor(record, file), host_path,
                        record.description, line_count_);
  }

  const ImportPlan& plan_;
  const DirectoryScan& scan_;
  const MappedPath& dir_;
  const int line_count_;
  std::unordered_set<LongNameKey> hidden_;
  std::unordered_map<LongNameKey, std::string> by_long_;
};

bool ImportIntoArea(const ImportPlan& plan, const MappedPath& dir, const AreaListing& lines,
                    std::vector<Text>& entries, std::vector<Change>& changes,
                    std::string& problem) {
  const DirectoryScan scan = ScanDirectory(dir.host);
  if (!scan.readable) {
    problem = std::string("its directory cannot be read (") + std::strerror(scan.error) +
              "); the area is left as it is";
    return false;
  }
  std::vector<LongNamePair> long_names;
  if (Errno e = ReadLongNames(DirectoryPart(dir.host), long_names)) {
    problem = std::string(kLongNamesFileName) + " cannot be read (" + std::strerror(e.value) +
              "); the area is left as it is";
    return false;
  }
  entries = lines.entries;
  AreaImport area(plan, scan, long_names, dir);
  return area.Take(entries, changes, problem);
}

std::string SummaryOf(const Tally& tally, std::size_t records, bool dry_run) {
  std::string text = std::string(kImportCommand.name) + ": " + std::to_string(records) +
                     (records == 1 ? " record" : " records");
  const char* separator = ": ";
  for (const char* outcome : kOutcomes) {
    auto it = tally.lines.find(outcome);
    if (it == tally.lines.end()) continue;
    text += separator + std::to_string(it->second) + " " + outcome;
    separator = ", ";
  }
  if (dry_run) text += " (dry run: nothing written)";
  if (tally.left_alone) text += ", the area left alone";
  return text;
}

int ImportListing(const Options& options, const AreaChoice& choice) {
  const std::string& file = options.pattern;
  if (!choice.named || choice.areas.size() != 1) {
    SayCannotStart("--import takes one area, after FILE");
    return 2;
  }
  std::string bytes;
  if (const int e = ReadSmallFile(file, kMostImportBytes, bytes).value) {
    SayCannotStart("cannot read " + ShownHost(file) + " (" +
                   (e == file_ops::kNotRegularErrno ? "not a regular file" : std::strerror(e)) +
                   ")");
    return 2;
  }
  if (bytes.size() > kMostImportBytes) {
    SayCannotStart(ShownHost(file) + " is larger than 64 MiB: no listing of any board");
    return 2;
  }
  const EncodingChoice encoding = ChooseEncoding(bytes, EncodingNamed(options.encoding));
  DialectChoice dialect;
  if (!options.dialect.empty()) {
    dialect.dialect = DialectNamed(options.dialect);
    dialect.reason = std::string(DialectName(*dialect.dialect)) + ": asked for";
    if (std::optional<std::string> why = NotTextReason(bytes)) {
      SayCannotStart(ShownHost(file) + " is no listing: " + *why);
      return 2;
    }
  } else {
    dialect = DetectDialect(bytes, encoding.encoding);
    if (!dialect.dialect) {
      SayCannotStart(ShownHost(file) + " is no listing of any dialect (" + dialect.reason + ")");
      return 2;
    }
  }
  ImportPlan plan;
  plan.dialect = *dialect.dialect;
  plan.replace_descriptions = options.replace_descriptions;
  plan.records = ReadImportRecords(bytes, plan.dialect, encoding.encoding);
  if (plan.records.empty()) {
    SayCannotStart(ShownHost(file) + " holds no record in the dialect " + DialectName(plan.dialect));
    return 2;
  }
  if (choice.verbose)
    std::printf("%s: %s read as %s; %s\n", kImportCommand.name, ShownHost(file).c_str(),
                dialect.reason.c_str(), encoding.reason.c_str());
  Tally tally;
  int status = RunOnAreas(kImportCommand.name, choice, true,
                          [&](int, const MappedPath& dir, const AreaListing& lines,
                              std::vector<Text>& entries, std::vector<Change>& changes,
                              std::string& problem) {
                            return ImportIntoArea(plan, dir, lines, entries, changes, problem);
                          },
                          &tally, AbsoluteHostPath(file));
  std::printf("%s\n", SummaryOf(tally, plan.records.size(), choice.dry_run).c_str());
  std::fflush(stdout);
  if (tally.lines.count(kNotFound) || tally.lines.count(kNot83)) status = 1;
  return status;
}

}  // namespace

const CommandEntry kImportCommand = {
    "--import", "FILE AREA",
    "add the files FILE describes (another board's\n"
    "FILES.BBS, a DESCRIPT.ION) to the area's listing\n"
    "with FILE's descriptions; exit 1 when a file\n"
    "FILE names is not there",
    kTakesAreas | kTakesPattern | kTakesDryRun | kTakesVerbose | kTakesImport, ImportListing};
