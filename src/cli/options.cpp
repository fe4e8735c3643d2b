#include "cli/options.h"

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/visible_text.h"

namespace {

struct CommandName {
  const char* name;
  Command command;
  bool takes_areas;
};

constexpr CommandName kCommands[] = {
    {"--help", Command::kHelp, false},
    {"--version", Command::kVersion, false},
    {"--check", Command::kCheck, true},
    {"--catalog", Command::kCatalog, true},
    {"--resize", Command::kResize, true},
    {"--purge-offline", Command::kPurgeOffline, true},
    {"--sort", Command::kSort, true},
};

const CommandName* FindCommand(const std::string& argument) {
  for (const CommandName& c : kCommands)
    if (argument == c.name) return &c;
  return nullptr;
}

bool ParseArea(const std::string& argument, int& number) {
  if (argument.empty() || argument.size() > 5) return false;
  for (char c : argument)
    if (c < '0' || c > '9') return false;
  number = std::atoi(argument.c_str());
  return number >= 1;
}

// An argument quoted in a message for the terminal: the shell passes
// anything, escapes and line ends included.
std::string Quoted(const std::string& argument) {
  return "'" + VisibleText(argument, TextOrigin::kHost, LocaleIsUtf8()) + "'";
}

}  // namespace

bool IsLongOption(const char* argument) { return std::strncmp(argument, "--", 2) == 0; }

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  options = Options();
  options.program_arguments.push_back(argc > 0 ? argv[0] : "orvanto");
  const CommandName* command = nullptr;
  bool named_all = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (i == 1 && !IsLongOption(argv[i])) {
      // The DOS program's own argument: "/S", or anything that starts the
      // screens. What follows it is not looked at, as before.
      options.program_arguments.assign(argv, argv + argc);
      return true;
    }
    if (argument == "--dry-run") {
      options.dry_run = true;
      continue;
    }
    if (argument == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (argument == "--dosbox-conf" || argument.rfind("--dosbox-conf=", 0) == 0) {
      if (argument.size() > std::strlen("--dosbox-conf")) {
        options.dosbox_conf = argument.substr(std::strlen("--dosbox-conf="));
      } else if (i + 1 < argc) {
        options.dosbox_conf = argv[++i];
      } else {
        error = "option '--dosbox-conf' needs a file";
        return false;
      }
      if (options.dosbox_conf.empty()) {
        error = "option '--dosbox-conf' needs a file";
        return false;
      }
      continue;
    }
    if (IsLongOption(argument.c_str())) {
      const CommandName* found = FindCommand(argument);
      if (found == nullptr) {
        error = "unknown option " + Quoted(argument);
        return false;
      }
      if (command != nullptr && command != found) {
        error = "options '" + std::string(command->name) + "' and " + Quoted(argument) +
                " cannot be given together";
        return false;
      }
      command = found;
      continue;
    }
    if (command == nullptr || !command->takes_areas) {
      error = "unexpected argument " + Quoted(argument);
      return false;
    }
    if (argument == "all") {
      named_all = true;
      continue;
    }
    int number = 0;
    if (!ParseArea(argument, number)) {
      error = Quoted(argument) + " is not an area number";
      return false;
    }
    options.areas.push_back(number);
  }
  if (command != nullptr) options.command = command->command;
  if (options.dry_run && (command == nullptr || !command->takes_areas ||
                          command->command == Command::kCheck)) {
    error = "option '--dry-run' goes with --catalog, --resize, --purge-offline or --sort";
    return false;
  }
  if (options.verbose && (command == nullptr || !command->takes_areas)) {
    error = "option '--verbose' goes with --check, --catalog, --resize, --purge-offline or --sort";
    return false;
  }
  options.all_areas = options.areas.empty() || named_all;
  if (options.all_areas) options.areas.clear();
  return true;
}

const char* UsageText() {
  return "Usage: orvanto [/S]\n"
         "       orvanto [--dosbox-conf FILE] COMMAND [--dry-run] [--verbose] [AREA...|all]\n"
         "\n"
         "Without a command ORVANTO starts its screens on the host directory it is\n"
         "started in; \"/S\" sorts every area's listing and ends.\n"
         "\n"
         "Commands (an AREA is its number as the area list shows it; all areas when\n"
         "none is named or \"all\" is given):\n"
         "  --check [AREA...]          report directories that cannot be reached, missing\n"
         "                             files, unlisted files, names DOS cannot see,\n"
         "                             damaged entry lines and names listed in more than\n"
         "                             one area; exit 1 when any is found\n"
         "  --catalog [AREA...]        add the unlisted files to the listings\n"
         "  --resize [AREA...]         refresh the size fields, OFFLINE for missing files\n"
         "  --purge-offline [AREA...]  remove the entries whose file is missing\n"
         "  --sort [AREA...]           sort the listings by each area's preference\n"
         "  --help                     show this text\n"
         "  --version                  show the version\n"
         "\n"
         "Options:\n"
         "  --dry-run                  print the changes, write nothing\n"
         "  --verbose                  print the summary line also when nothing was found\n"
         "                             or changed (otherwise such a run prints nothing)\n"
         "  --dosbox-conf FILE         map the drives as the mount lines of FILE's\n"
         "                             [autoexec] section do (also ORVANTO_DOSBOX_CONF)\n"
         "\n"
         "Environment: ORVANTO_DRIVE_<L>=DIR maps DOS drive L (it wins over a DOSBox\n"
         "mount), ESCDELAY=<ms> the wait that tells a lone ESC from a key sequence.\n"
         "\n"
         "Exit status: 0 done (nothing found), 1 something found or left undone (an\n"
         "area whose directory cannot be reached among them), 2 a mistake on the\n"
         "command line or a board none of whose areas can be reached, otherwise the\n"
         "DOS error code of a failed file operation (2, 3, 5, 100, 101, 203).\n";
}
