#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"
#include "journal/journal_file.h"
#include "listing/listing_journal.h"
#include "platform/cp437.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dosbox_conf.h"
#include "platform/dos/file_checks.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_backend.h"
#include "platform/runtime_stop.h"
#include "platform/visible_text.h"
#include "records/area_reach.h"
#include "records/area_table.h"
#include "records/node_record.h"

namespace {

// False, with a message, for an area number beyond the table.
bool AreaExists(int number) {
  if (number <= LastAreaIndex + 1) return true;
  std::fprintf(stderr, "orvanto: there is no area %d (the host has %d)\n", number,
               LastAreaIndex + 1);
  return false;
}

// The areas the options name, less those --except names, as indexes;
// false (with a message) for a number beyond the table or a choice that
// leaves no area.
bool ChosenAreas(const Options& options, std::vector<int>& indexes) {
  indexes.clear();
  for (int number : options.except)
    if (!AreaExists(number)) return false;
  auto excepted = [&](int number) {
    return std::find(options.except.begin(), options.except.end(), number) != options.except.end();
  };
  if (options.all_areas) {
    for (int i = 0; i <= LastAreaIndex; ++i)
      if (!excepted(i + 1)) indexes.push_back(i);
  } else {
    for (int number : options.areas) {
      if (!AreaExists(number)) return false;
      if (!excepted(number)) indexes.push_back(number - 1);
    }
  }
  if (indexes.empty() && !options.except.empty()) {
    std::fprintf(stderr, "orvanto: --except leaves no area to work on\n");
    return false;
  }
  return true;
}

// The DOSBox configuration comes with the command, by the option or the
// variable: one that cannot be used is a mistake of the command, told in
// one line before anything else is done.
bool DosboxConfLoaded() {
  std::string error, host_path;
  DosCode code = LoadDosboxConfOfEnvironment(error, host_path);
  if (!code) return true;
  const char* reason = code == dos_error::kFileNotFound   ? ": file not found"
                       : code == dos_error::kPathNotFound ? ": path not found"
                                                          : "";
  std::fprintf(stderr, "orvanto: %s (%s)%s\n", error.c_str(),
               VisibleText(host_path, TextOrigin::kHost, LocaleIsUtf8()).c_str(), reason);
  return false;
}

// The exit status of the command the options name (any but the screens).
int RunCommand(const Options& options) {
  const CommandEntry& command = *options.command;
  AreaChoice choice;
  if (!command.Takes(kTakesAreas) && !command.Takes(kFindsAreas)) return command.run(options, choice);
  // The commands on the areas draw nothing; what the shared code paints
  // goes to a screen in memory.
  static HeadlessBackend no_display;
  SetBackend(&no_display);
  InstallOutOfMemoryStop();
  if (!DosboxConfLoaded()) return 2;
  // Only read: a read-only area file will do.
  if (!FileReadable("SFFAREA.DAT")) {
    std::fprintf(stderr, "orvanto: no SFFAREA.DAT in %s; start it from the host's directory\n",
                 VisibleText(AbsoluteHostPath("."), TextOrigin::kHost, LocaleIsUtf8()).c_str());
    return ExitStatus(dos_error::kFileNotFound);
  }
  // A command that changes nothing maps every area through the same few
  // directories: each is read once for the run (and again only when it
  // changes meanwhile).
  std::optional<DirectoryViews> views;
  if (command.Takes(kReadsOnly)) views.emplace();
  ReadNodeRecord();
  LoadAreaTable(command.Takes(kReadsOnly) ? PreferenceReading::kReadOnly
                                         : PreferenceReading::kGrowToCover);
  if (!ChosenAreas(options, choice.areas)) return 2;
  choice.named = !options.all_areas;
  choice.dry_run = options.dry_run;
  choice.verbose = options.verbose;
  choice.force = options.force;
  // A board seen through no drive at all is a set-up to mend, not a list
  // of findings: mostly a drive mapping missing from cron's environment.
  if (!command.Takes(kNeedsNoReach) && !AnyAreaReachable()) {
    std::fputs(NothingReachableReport(PathsShown::kVisible).c_str(), stderr);
    return 2;
  }
  // A rewrite the command makes without a record of its own is recorded
  // as the command's.
  RewritesBy = command.name;
  // Every run that may write prunes the journal, whether it records or not.
  if (!command.Takes(kReadsOnly) && !options.dry_run && JournalOn())
    if (JournalFailure failed = TidyJournalOnce()) StopJournal(failed);
  return command.run(options, choice);
}

}  // namespace

CommandLineOutcome RunCommandLine(int argc, char** argv) {
  CommandLineOutcome outcome;
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "orvanto: %s\nTry 'orvanto --help' for more information.\n",
                 error.c_str());
    outcome.status = 2;
    return outcome;
  }
  // The option stands for the variable, so the screens read it as well.
  if (!options.dosbox_conf.empty()) setenv("ORVANTO_DOSBOX_CONF", options.dosbox_conf.c_str(), 1);
  if (options.command != nullptr) {
    outcome.status = RunCommand(options);
  } else if (!DosboxConfLoaded()) {
    outcome.status = 2;
  } else {
    outcome.screen_arguments = options.program_arguments;
  }
  return outcome;
}
