#include "cli/options.h"

#include <cstdlib>
#include <cstring>

#include "intake/listing_dialects.h"
#include "intake/text_encoding.h"
#include "platform/cp437.h"
#include "platform/visible_text.h"

namespace {

constexpr OptionEntry kOptions[] = {
    {"--dry-run", nullptr, nullptr, "print the changes, write nothing", kTakesDryRun,
     &Options::dry_run, nullptr},
    {"--verbose", nullptr, nullptr,
     "print the summary line also when nothing was found\n"
     "or changed (otherwise such a run prints nothing)",
     kTakesVerbose, &Options::verbose, nullptr},
    {"--format", "FORM", "a form (text, utf8 or json)",
     "text (CP437, CR LF; the default), utf8 (LF)\n"
     "or json",
     kTakesFormat, nullptr, &Options::format},
    {"--new", "DAYS", "a number of days",
     "only the entries dated today or in the DAYS-1\n"
     "days before, and the areas that hold one",
     kTakesListing, nullptr, &Options::new_days},
    {"--output", "FILE", "a file",
     "write the list to FILE (through a temporary\n"
     "file renamed over it), not to standard output",
     kTakesListing, nullptr, &Options::output},
    {"--content", nullptr, nullptr,
     "also report files of the same size and the same\n"
     "content (XXH3-128), one finding per further copy",
     kTakesContent, &Options::content, nullptr},
    {"--test-timeout", "SECONDS", "a number of seconds",
     "with --test: the most one archive's test may\n"
     "take (60 by default)",
     kTakesTest, nullptr, &Options::test_timeout},
    {"--scan-cmd", "'COMMAND ARGS'", "a command",
     "with --test: also run COMMAND on every file, %f\n"
     "in ARGS its path; exit 1 is a finding",
     kTakesTest, nullptr, &Options::scan_cmd},
    {"--scan-timeout", "SECONDS", "a number of seconds",
     "with --scan-cmd: the most one file's scan may\n"
     "take (60 by default)",
     kTakesTest, nullptr, &Options::scan_timeout},
    {"--no-cache", nullptr, nullptr,
     "with --check --content or --test: hash, test and\n"
     "scan every file again, neither reading nor\n"
     "writing the results kept from earlier runs",
     kTakesNoCache, &Options::no_cache, nullptr},
    {"--dialect", "NAME", "a dialect",
     "with --import: read FILE in that dialect\n"
     "(files-bbs, files-bbs-sized, descript-ion,\n"
     "sffiles-bbs), not the one told from its lines",
     kTakesImport, nullptr, &Options::dialect},
    {"--encoding", "NAME", "an encoding",
     "with --import: FILE is cp437 or utf-8 (told\n"
     "from its bytes by default)",
     kTakesImport, nullptr, &Options::encoding},
    {"--replace-descriptions", nullptr, nullptr,
     "with --import: a listed file's description\n"
     "becomes the one FILE gives it",
     kTakesImport, &Options::replace_descriptions, nullptr},
    {"--since", "DAYS", "a number of days",
     "with --history: only the changes made today or\n"
     "in the DAYS-1 days before",
     kTakesSince, nullptr, &Options::since_days},
    {"--force", nullptr, nullptr,
     "with --purge-offline or --resize: work on an area\n"
     "none of whose files is there all the same",
     kTakesForce, &Options::force, nullptr},
    {"--except", "AREA...", "an area",
     "leave those areas out (numbers, or ranges as\n"
     "1-9), of all areas or of those named",
     kTakesAreas, &Options::excepting, nullptr},
    {"--tic-areas", "FILE", "a file",
     "with --toss: the map of file echoes to areas\n"
     "(TICAREAS.CFG in the host directory by default)",
     kTakesToss, nullptr, &Options::tic_areas},
    {"--bad", "DIR", "a directory",
     "with --toss: where bad pairs go (BAD in INBOUND\n"
     "by default)",
     kTakesToss, nullptr, &Options::bad},
    {"--hold-days", "N", "a number of days",
     "with --toss: how long a TIC waits for its file\n"
     "(7 by default)",
     kTakesToss, nullptr, &Options::hold_days},
    {"--dosbox-conf", "FILE", "a file",
     "map the drives as the mount lines of FILE's\n"
     "[autoexec] section do (also ORVANTO_DOSBOX_CONF)",
     kTakesNothing, nullptr, &Options::dosbox_conf},
};

std::string Quoted(const std::string& argument);

bool ParseArea(const std::string& argument, int& number) {
  if (argument.empty() || argument.size() > 5) return false;
  for (char c : argument)
    if (c < '0' || c > '9') return false;
  number = std::atoi(argument.c_str());
  return number >= 1;
}

// An area number, or a range of them ("1-9", the first no larger than the
// last), appended to numbers.
bool ParseAreas(const std::string& argument, std::vector<int>& numbers) {
  const std::size_t dash = argument.find('-');
  int first = 0, last = 0;
  if (dash == std::string::npos) {
    if (!ParseArea(argument, first)) return false;
    last = first;
  } else if (!ParseArea(argument.substr(0, dash), first) ||
             !ParseArea(argument.substr(dash + 1), last) || first > last) {
    return false;
  }
  for (int number = first; number <= last; ++number) numbers.push_back(number);
  return true;
}

// The command a "--find=PATTERN" argument names, with the pattern after '='.
const CommandEntry* FindCommandWithValue(const std::string& argument, const char*& value) {
  value = nullptr;
  const std::size_t equals = argument.find('=');
  if (equals == std::string::npos) return FindCommand(argument);
  const CommandEntry* command = FindCommand(std::string_view(argument).substr(0, equals));
  if (command == nullptr || !command->Takes(kTakesPattern)) return nullptr;
  value = argument.c_str() + equals + 1;
  return command;
}

// What the usage of a command that takes its own argument calls it.
std::string ArgumentName(const CommandEntry& command) {
  const std::string usage = command.usage;
  return usage.substr(0, usage.find(' '));
}

// The values the options with an argument take; a mistake in error.
bool ValuesAreRight(const Options& options, std::string& error) {
  if (!options.format.empty() && options.format != "text" && options.format != "utf8" &&
      options.format != "json") {
    error = "option '--format' takes text, utf8 or json, not " + Quoted(options.format);
    return false;
  }
  if (!options.new_days.empty()) {
    int days = 0;
    if (!ParseArea(options.new_days, days)) {
      error = "option '--new' takes a number of days from 1, not " + Quoted(options.new_days);
      return false;
    }
  }
  if (!options.hold_days.empty()) {
    const std::string& days = options.hold_days;
    if (days.size() > 5 || days.find_first_not_of("0123456789") != std::string::npos) {
      error = "option '--hold-days' takes a number of days, not " + Quoted(days);
      return false;
    }
  }
  if (!options.dialect.empty() && !DialectNamed(options.dialect)) {
    error = "option '--dialect' takes files-bbs, files-bbs-sized, descript-ion or sffiles-bbs, "
            "not " + Quoted(options.dialect);
    return false;
  }
  if (!options.encoding.empty() && !EncodingNamed(options.encoding)) {
    error = "option '--encoding' takes cp437 or utf-8, not " + Quoted(options.encoding);
    return false;
  }
  if (!options.since_days.empty()) {
    int days = 0;
    if (!ParseArea(options.since_days, days)) {
      error = "option '--since' takes a number of days from 1, not " + Quoted(options.since_days);
      return false;
    }
  }
  if (options.no_cache && options.command != nullptr &&
      options.command->Takes(kTakesContent) && !options.content) {
    error = "option '--no-cache' goes with --check --content or --test";
    return false;
  }
  return true;
}

// An argument quoted in a message for the terminal: the shell passes
// anything, escapes and line ends included.
std::string Quoted(const std::string& argument) {
  return "'" + VisibleText(argument, TextOrigin::kHost, LocaleIsUtf8()) + "'";
}

// The option the argument names, and the value given after '=' in it.
const OptionEntry* FindOption(const std::string& argument, const char*& joined_value) {
  joined_value = nullptr;
  for (const OptionEntry& option : kOptions) {
    const std::size_t length = std::strlen(option.name);
    if (argument.compare(0, length, option.name) != 0) continue;
    if (argument.size() == length) return &option;
    if (option.argument != nullptr && argument[length] == '=') {
      joined_value = argument.c_str() + length + 1;
      return &option;
    }
  }
  return nullptr;
}

// The mistake of an option given without a command that takes it: "option
// '--dry-run' goes with --catalog, --resize, --purge-offline or --sort".
std::string GoesWith(const OptionEntry& option) {
  std::vector<const char*> names;
  for (const CommandEntry* command : CommandTable())
    if (command->Takes(option.with)) names.push_back(command->name);
  std::string text = "option '" + std::string(option.name) + "' goes with ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::span<const OptionEntry> OptionTable() { return kOptions; }

bool IsLongOption(const char* argument) { return std::strncmp(argument, "--", 2) == 0; }

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  options = Options();
  options.program_arguments.push_back(argc > 0 ? argv[0] : "orvanto");
  const CommandEntry* command = nullptr;
  bool named_all = false;
  bool excepting = false;  // the areas that follow are --except's
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (i == 1 && !IsLongOption(argv[i])) {
      // The DOS program's own argument: "/S", or anything that starts the
      // screens. What follows it is not looked at, as before.
      options.program_arguments.assign(argv, argv + argc);
      return true;
    }
    // --except takes the areas that follow it, up to the next option.
    if (argument == "--except" || argument.rfind("--except=", 0) == 0) {
      options.excepting = true;
      excepting = true;
      if (argument.size() > 8) {
        const std::string value = argument.substr(9);
        if (!ParseAreas(value, options.except)) {
          error = "option '--except' takes area numbers or ranges (1-9), not " + Quoted(value);
          return false;
        }
      }
      continue;
    }
    if (IsLongOption(argument.c_str())) excepting = false;
    const char* joined_value = nullptr;
    if (const OptionEntry* option = FindOption(argument, joined_value)) {
      if (option->argument == nullptr) {
        options.*option->on = true;
        continue;
      }
      std::string& value = options.*option->value;
      if (joined_value == nullptr && i + 1 < argc) joined_value = argv[++i];
      value = joined_value != nullptr ? joined_value : "";
      if (value.empty()) {
        error = "option '" + std::string(option->name) + "' needs " + option->missing;
        return false;
      }
      continue;
    }
    if (IsLongOption(argument.c_str())) {
      const char* value = nullptr;
      const CommandEntry* found = FindCommandWithValue(argument, value);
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
      if (found->Takes(kTakesPattern)) {
        // Its own argument, whatever it looks like: a text to find may
        // start with "--" too.
        if (value == nullptr && i + 1 < argc) value = argv[++i];
        options.pattern = value != nullptr ? value : "";
        if (options.pattern.empty()) {
          error = "option '" + std::string(found->name) + "' needs " + ArgumentName(*found);
          return false;
        }
      }
      continue;
    }
    if (excepting) {
      if (!ParseAreas(argument, options.except)) {
        error = "option '--except' takes area numbers or ranges (1-9), not " + Quoted(argument);
        return false;
      }
      continue;
    }
    if (command == nullptr || !command->Takes(kTakesAreas)) {
      error = "unexpected argument " + Quoted(argument);
      return false;
    }
    if (argument == "all") {
      named_all = true;
      continue;
    }
    if (!ParseAreas(argument, options.areas)) {
      error = Quoted(argument) + " is not an area number";
      return false;
    }
  }
  if (options.excepting && options.except.empty()) {
    error = "option '--except' needs an area";
    return false;
  }
  options.command = command;
  // An option given to a command that does not take it is a mistake, not
  // something silently done without.
  for (const OptionEntry& option : kOptions) {
    const bool given =
        option.on != nullptr ? options.*option.on : !(options.*option.value).empty();
    if (!given || option.with == kTakesNothing) continue;
    if (command == nullptr || !command->Takes(option.with)) {
      error = GoesWith(option);
      return false;
    }
  }
  if (!ValuesAreRight(options, error)) return false;
  options.all_areas = options.areas.empty() || named_all;
  if (options.all_areas) options.areas.clear();
  return true;
}
