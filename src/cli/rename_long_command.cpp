// --rename-long [AREA...]: the files of an area's directory that DOS cannot
// see (names too long, with a blank, a second dot, a character DOS
// refuses) given the 8.3 names DOS gives long names, on the one area batch:
// each directory once, under its directory lock, each rename a rename that
// never replaces a name, "AREA<TAB>renamed<TAB>OLD<TAB>NEW" each. The long
// names go into the directory's record of long names first, so that a kill
// at any step leaves every file under exactly one name and the record
// saying which short name was a long one; each area's renames are then one
// change of the journal, recorded before the first, which --undo reverses.
// Exit 0, or 1 when a file or an area was left as it was.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/command.h"
#include "intake/short_names.h"
#include "listing/area_batch.h"
#include "listing/area_scan.h"
#include "listing/file_changes.h"
#include "listing/undo_change.h"
#include "platform/dos/dos_dir.h"
#include "listing/long_names.h"
#include "platform/cp437.h"
#include "platform/dos/dos_name.h"
#include "platform/durable/directory_lock.h"
#include "platform/durable/temp_files.h"
#include "platform/seam/file_ops.h"
#include "platform/visible_text.h"
#include "records/area_table.h"

namespace {

std::string ShownHost(std::string_view host) {
  static const bool utf8 = LocaleIsUtf8();
  return VisibleText(host, TextOrigin::kHost, utf8);
}

std::string Why(int err) { return std::string(" (") + std::strerror(err) + ")"; }

std::string DirectoryPart(const std::string& host) {
  if (host.empty() || host.back() == '/') return host;
  return host + "/";
}

struct Renames {
  int renamed = 0;
  int areas = 0;
};

// The names of a directory without regard to letter case.
class NamesHeld {
 public:
  explicit NamesHeld(const std::vector<std::string>& names) {
    for (const std::string& name : names) upper_.insert(UpperDosName(name));
  }
  bool operator()(const std::string& name) const { return upper_.count(UpperDosName(name)) != 0; }

 private:
  std::unordered_set<std::string> upper_;
};

class DirectoryRenames {
 public:
  DirectoryRenames(AreaBatch& batch, const BatchArea& area, bool dry_run, Renames& tally)
      : batch_(batch), area_(area), dir_(DirectoryPart(area.dir.host)), dry_run_(dry_run),
        tally_(tally) {}

  void Run() {
    // Every look and every rename is made in the directory as it was
    // opened (under its lock), whatever becomes of its path meanwhile.
    DirectoryLock lock;
    int dir_fd = -1;
    const std::string path = area_.dir.host.empty() ? "." : area_.dir.host;
    if (!dry_run_) {
      if (!lock.Acquire(path, LockWaitMs())) {
        if (errno == EWOULDBLOCK) return batch_.Skip(area_.index, SkipReason::kBusy);
        return Problem("its directory cannot be locked" + Why(errno) + "; nothing renamed");
      }
      // What a killed ORVANTO left here goes first: no name of its is taken.
      SweepStaleTempsIfFree(area_.dir.host);
      dir_fd = lock.fd();
    } else if ((dir_fd = file_ops::Open(path.c_str(), O_RDONLY | O_DIRECTORY)) < 0) {
      return Problem("its directory cannot be read" + Why(errno) + "; nothing renamed");
    }
    RenameIn(dir_fd);
    if (dry_run_) file_ops::Close(dir_fd);
  }

 private:
  void RenameIn(int dir_fd) {
    std::vector<std::string> names, long_names;
    if (file_ops::ListOpenDirectory(dir_fd, names) != 0)
      return Problem("its directory cannot be read" + Why(errno) + "; nothing renamed");
    // The regular files DOS cannot see, as the DOS view leaves them out.
    for (const std::string& name : names) {
      if (!IsLongName(name) || !IsAreaFile(name)) continue;
      struct stat st;
      if (file_ops::StatAreaFileAt(dir_fd, dir_, name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        long_names.push_back(name);
    }
    std::sort(long_names.begin(), long_names.end());
    std::vector<LongNamePair> recorded;
    if (int e = ReadLongNames(dir_, recorded).value)
      return Problem(std::string(kLongNamesFileName) + " cannot be read" + Why(e) +
                     "; nothing renamed");
    const NamesHeld held(names);
    const std::vector<LongNamePair> kept = PairsStillTrue(recorded, held);

    // Every name of the directory is taken, in any letter case: files,
    // folders, the listing, what DOS cannot see.
    TakenNames taken;
    for (const std::string& name : names) taken.Add(name);
    std::vector<LongNamePair> planned;
    for (const std::string& long_name : long_names) {
      std::optional<std::string> short_name = ShortNameFor(long_name, taken);
      if (!short_name) {
        Problem(ShownHost(long_name) + " is not renamed: every 8.3 name for it is taken");
        continue;
      }
      planned.push_back({*short_name, long_name});
    }
    if (planned.empty()) {
      // A record that names renames a killed run never made is made true.
      if (!dry_run_ && kept != recorded) WriteRecord(kept);
      return;
    }
    if (dry_run_) {
      for (const LongNamePair& pair : planned) Say(pair);
      ++tally_.areas;
      return;
    }
    // The record first: a kill after it leaves the files under their long
    // names, and a pair whose long name is still there is no pair.
    std::vector<LongNamePair> record = kept;
    record.insert(record.end(), planned.begin(), planned.end());
    if (!WriteRecord(record)) return;
    // And the journal's, each rename a part of the area's change.
    FileChange change(kRenameLongWhat, area_.number);
    const Text& dos_dir = AreaTable[static_cast<std::size_t>(area_.index)].path;
    for (const LongNamePair& pair : planned)
      change.PlanPlace(dos_dir + Text(pair.long_name), dir_ + pair.long_name,
                       dos_dir + Text(pair.short_name), dir_ + pair.short_name, true);
    change.Summary(RenamedSummary(planned));
    change.Write();
    std::vector<LongNamePair> done;
    for (const LongNamePair& pair : planned) {
      if (file_ops::RenameAtNoReplace(dir_fd, pair.long_name.c_str(), pair.short_name.c_str()) !=
          0) {
        if (errno == EEXIST)
          Problem(ShownHost(pair.long_name) + " is not renamed: " + pair.short_name +
                  " was taken meanwhile");
        else
          Problem(ShownHost(pair.long_name) + " cannot be renamed to " + pair.short_name +
                  Why(errno));
        continue;
      }
      done.push_back(pair);
    }
    if (!done.empty()) {
      if (file_ops::Fsync(dir_fd) != 0) Problem("its directory cannot be forced to disk" + Why(errno));
      for (const LongNamePair& pair : done) Say(pair);
      ++tally_.areas;
    }
    if (done.size() != planned.size()) {
      record = kept;
      record.insert(record.end(), done.begin(), done.end());
      WriteRecord(record);
    }
    change.Finish(RenamedSummary(done));
  }

  // What the history says: "Space Quest IV.zip renamed SPACEQ~1.ZIP".
  static std::string RenamedSummary(const std::vector<LongNamePair>& pairs) {
    if (pairs.size() == 1) return pairs[0].long_name + " renamed " + pairs[0].short_name;
    return std::to_string(pairs.size()) + " long names given 8.3 names";
  }

  void Problem(const std::string& text) { batch_.Skip(area_.index, SkipReason::kCommand, text); }

  void Say(const LongNamePair& pair) {
    std::printf("%d\trenamed\t%s\t%s\n", area_.number, ShownHost(pair.long_name).c_str(),
                pair.short_name.c_str());
    ++tally_.renamed;
  }

  bool WriteRecord(const std::vector<LongNamePair>& pairs) {
    const ReplaceResult written = WriteLongNames(dir_, pairs);
    if (written.ok()) return true;
    Problem(std::string(kLongNamesFileName) + " cannot be written" + Why(written.err.value) +
            "; nothing renamed");
    return false;
  }

  AreaBatch& batch_;
  const BatchArea& area_;
  const std::string dir_;
  const bool dry_run_;
  Renames& tally_;
};

int RenameLongNames(const Options&, const AreaChoice& choice) {
  BatchRules rules;
  rules.command = kRenameLongCommand.name;
  rules.named = choice.named;
  rules.refuse_cd_rom = true;
  AreaBatch batch(rules, [](const AreaSkip& skip) {
    std::fprintf(stderr, "orvanto: %s\n", SkipText(skip, PathsShown::kVisible).c_str());
  });
  Renames tally;
  batch.Walk(choice.areas, [&](BatchArea& area) {
    int error = 0;
    // Areas that share a directory rename its files once.
    if (!batch.FirstLookAt(area, &error)) {
      if (error != 0)
        batch.Skip(area.index, SkipReason::kCommand,
                   "its directory cannot be looked at" + Why(error) + "; nothing renamed");
      return;
    }
    DirectoryRenames(batch, area, choice.dry_run, tally).Run();
  });
  const int left_alone = batch.skipped();
  if (tally.renamed || left_alone || choice.verbose)
    std::printf("%s: %d file%s renamed in %d area%s%s%s\n", kRenameLongCommand.name,
                tally.renamed, tally.renamed == 1 ? "" : "s", tally.areas,
                tally.areas == 1 ? "" : "s", choice.dry_run ? " (dry run: nothing renamed)" : "",
                left_alone ? ", some files or areas left alone" : "");
  std::fflush(stdout);
  return left_alone ? 1 : 0;
}

}  // namespace

const CommandEntry kRenameLongCommand = {
    "--rename-long", "[AREA...]",
    "give the files DOS cannot see (long names) the\n"
    "8.3 names DOS would give them; the long names\n"
    "are remembered for --import and --list",
    kTakesAreas | kTakesDryRun | kTakesVerbose, RenameLongNames};
