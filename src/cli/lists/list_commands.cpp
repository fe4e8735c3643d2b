// The commands that show the file base without changing it: --list (the
// ALLFILES list, NEWFILES with --new), --find (names by DOS wildcards) and
// --find-text (descriptions). They read the listings as the host leaves
// them, take no lock and wait for nothing.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "cli/lists/area_lists.h"
#include "listing/area_scan.h"
#include "cli/command.h"
#include "cli/options.h"
#include "listing/entry_file.h"
#include "listing/long_names.h"
#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/file_transactions.h"
#include "platform/runtime_stop.h"
#include "platform/visible_text.h"
#include "records/area_reach.h"
#include "records/area_table.h"

namespace {

ListForm FormOf(const Options& options) {
  if (options.format == "utf8") return ListForm::kUtf8;
  if (options.format == "json") return ListForm::kJson;
  return ListForm::kText;
}

// A host path for a message.
std::string Shown(const std::string& host_path) {
  return VisibleText(host_path, TextOrigin::kHost, LocaleIsUtf8());
}

// Writes what a command made to standard output: none, or the DOS code of a
// failed write (a closed pipe, a full disk). CP437 text bound for a
// terminal has its control bytes made visible, line by line, as every
// report of the program does.
DosCode WriteOut(std::string_view bytes, bool cp437_lines) {
  if (cp437_lines && isatty(STDOUT_FILENO) == 1) {
    std::string shown;
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) end = bytes.size();
      shown += VisibleText(bytes.substr(start, end - start));
      shown += '\n';
      start = end + 2;
    }
    return WriteOut(shown, false);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "orvanto: cannot write the list: %s\n", std::strerror(errno));
    return dos_error::kWriteFailure;
  }
  return {};
}

// Standard output as a list goes there, a block at a time: after the first
// failed write nothing more is written, and its code is kept.
class ListOutput {
 public:
  explicit ListOutput(bool cp437_lines) : cp437_lines_(cp437_lines) {}
  DosCode Put(std::string_view bytes) {
    if (!failed_) failed_ = WriteOut(bytes, cp437_lines_);
    return failed_;
  }
  std::function<DosCode(std::string_view)> Sink() {
    return [this](std::string_view bytes) { return Put(bytes); };
  }

 private:
  bool cp437_lines_;
  DosCode failed_;
};

// The long names the area's files had, by their 8.3 names; none for a
// CD-ROM area (its files are never renamed) or a directory out of reach.
std::unordered_map<std::string, std::string> AreaLongNames(int index) {
  if (IsCdRomArea(index)) return {};
  const MappedPath dir = MapDosPath(AreaTable[static_cast<std::size_t>(index)].path.view());
  if (dir.error) return {};
  std::string host = dir.host;
  if (!host.empty() && host.back() != '/') host += '/';
  return LongNamesByShortName(host);
}

// What standard output is given at a time: large enough for few writes,
// small enough to stay in the processor's cache.
constexpr std::size_t kOutputBlock = 64 << 10;

int ListAreas(const Options& options, const AreaChoice& choice) {
  const ListForm form = FormOf(options);
  AreaListWriter list(form, options.new_days.empty() ? 0 : std::atoi(options.new_days.c_str()));
  const bool to_stdout = options.output.empty();
  ListOutput out(form == ListForm::kText);
  const auto sink = out.Sink();
  std::unordered_map<std::string, std::string> long_names;
  const int skipped = ReadListedAreas(choice.areas, [&](const ListedArea& area) {
    if (form == ListForm::kJson) {
      long_names = AreaLongNames(area.number - 1);
      list.LongNamesOfNext(&long_names);
    }
    list.Add(area);
    // The output keeps its first failure, which the last Put answers.
    if (to_stdout) static_cast<void>(list.Drain(kOutputBlock, sink));
  });
  const std::string bytes = list.Finish();
  if (to_stdout) {
    if (DosCode e = out.Put(bytes)) return ExitStatus(e);
  } else {
    // A board that serves the list never sends half of one: the whole
    // list goes in place of the old one at once. Often run as root from
    // cron, it is never steered elsewhere by someone else's link or folder.
    ReplaceResult replaced = ReplaceOperatorFile(options.output, bytes, "list");
    if (!replaced.ok()) {
      const int err = replaced.failed == ReplaceFailure::kReadOnly ? EACCES : replaced.err.value;
      std::string file = Shown(replaced.target.empty() ? options.output : replaced.target);
      std::string why = std::strerror(err);
      if (replaced.failed == ReplaceFailure::kForeignLink) {
        why = file + " is a symbolic link of another user";
        file = Shown(options.output);
      } else if (replaced.failed == ReplaceFailure::kOpenFolder) {
        why = "others may write in " + file + " and it is not sticky";
        file = Shown(options.output);
      } else if (replaced.failed == ReplaceFailure::kForeignFile) {
        why = "it belongs to another user, in a folder others may write in";
      }
      std::fprintf(stderr, "orvanto: cannot write %s: %s\n", file.c_str(), why.c_str());
      if (replaced.failed == ReplaceFailure::kWrite || replaced.failed == ReplaceFailure::kFlush)
        return ExitStatus(dos_error::kWriteFailure);
      // The temporary file goes beside FILE: a folder that is not there is
      // DOS's "path not found".
      if (err == ENOENT) return ExitStatus(dos_error::kPathNotFound);
      return ExitStatus(DosErrorFromErrno(err));
    }
  }
  return skipped ? 1 : 0;
}

// The hits of accepts (bool(std::string_view entry)) over the chosen
// areas: 0 when there was one, 1 when there was none, or the DOS code of a
// failed write. Asked of a million entries, it is called directly.
template <typename Accepts>
int FindEntries(const Options& options, const AreaChoice& choice, const Accepts& accepts) {
  const ListForm form = FormOf(options);
  HitWriter hits(form);
  ListOutput out(false);
  const auto sink = out.Sink();
  ReadListedAreas(choice.areas, [&](const ListedArea& area) {
    for (std::string_view entry : area.entries)
      if (accepts(entry)) hits.Add(area.number, entry);
    static_cast<void>(hits.Drain(kOutputBlock, sink));  // the output keeps its failure
  });
  const int found = hits.hits();
  if (DosCode e = out.Put(hits.Finish())) return ExitStatus(e);
  return found > 0 ? 0 : 1;
}

int FindNames(const Options& options, const AreaChoice& choice) {
  const std::string pattern = SearchText(options.pattern);
  return FindEntries(options, choice, [&](std::string_view entry) {
    return DosNameMatches(pattern, EntryNameOf(entry));
  });
}

int FindTexts(const Options& options, const AreaChoice& choice) {
  const std::string text = UpperDosName(SearchText(options.pattern));
  return FindEntries(options, choice,
                     [&](std::string_view entry) { return DescriptionHolds(entry, text); });
}

}  // namespace

const CommandEntry kListCommand = {
    "--list", "[AREA...]",
    "write the file list of the areas (ALLFILES;\n"
    "NEWFILES with --new): each area's entries and\n"
    "counts, and the totals",
    kTakesAreas | kTakesFormat | kTakesListing | kReadsOnly, ListAreas};
const CommandEntry kFindCommand = {
    "--find", "PATTERN [AREA...]",
    "the entries whose names match PATTERN (DOS\n"
    "wildcards * and ?, any letter case), one line\n"
    "each; exit 1 when none does",
    kTakesAreas | kTakesPattern | kTakesFormat | kReadsOnly, FindNames};
const CommandEntry kFindTextCommand = {
    "--find-text", "TEXT [AREA...]",
    "the entries whose descriptions hold TEXT (a-z\n"
    "in any case), one line each; exit 1 when none does",
    kTakesAreas | kTakesPattern | kTakesFormat | kReadsOnly, FindTexts};
