// The commands of the command line as one table: each row a command's
// name, what follows it in --help, its help lines, what it takes and the
// function that runs it. The parsing and --help walk the table; each family
// of commands defines its rows in its own file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Options;

// What a command takes beyond its name.
enum CommandTakes : unsigned {
  kTakesNothing = 0,
  // Area numbers or "all": the command works on the host's areas, which
  // are read before it runs.
  kTakesAreas = 1u << 0,
  kTakesDryRun = 1u << 1,   // --dry-run
  kTakesVerbose = 1u << 2,  // --verbose
  // The argument after the command's name is its own (the first word of
  // its usage names it: "PATTERN"), also given as "--find=PATTERN".
  kTakesPattern = 1u << 3,
  kTakesFormat = 1u << 4,   // --format
  kTakesListing = 1u << 5,  // --new, --output
  kTakesContent = 1u << 6,  // --content
  kTakesTest = 1u << 7,     // --test-timeout, --scan-cmd, --scan-timeout
  kTakesNoCache = 1u << 8,  // --no-cache
  // Not a thing taken but a promise: the command writes none of the host's
  // files, so the area table is read without making CONFS.DAT cover it.
  kReadsOnly = 1u << 9,
  // The command works on the host's areas, which are read before it runs,
  // but is given no area numbers: it finds the areas it works on itself.
  kFindsAreas = 1u << 10,
  kTakesToss = 1u << 11,  // --tic-areas, --bad, --hold-days
  kTakesImport = 1u << 12,  // --dialect, --encoding, --replace-descriptions
  kTakesSince = 1u << 13,  // --since
  kTakesForce = 1u << 14,  // --force
  // It works on the journal and needs no area's directory: a board none
  // of whose areas can be reached is no mistake for it.
  kNeedsNoReach = 1u << 15,
};

// The areas a command works on: indexes from 0, and whether the operator
// named them (a named area the command cannot work on is refused aloud).
struct AreaChoice {
  std::vector<int> areas;
  bool named = false;
  bool dry_run = false;
  bool verbose = false;
  bool force = false;  // --force
};

struct CommandEntry {
  const char* name;   // "--check"
  const char* usage;  // what follows the name in --help ("[AREA...]"), or ""
  // Its lines in --help, '\n' between them; the first goes beside the name.
  const char* help;
  unsigned takes;  // CommandTakes
  // The exit status. A command that takes areas runs on the host's areas
  // once they are read and the choice is checked; another gets an empty
  // choice.
  int (*run)(const Options& options, const AreaChoice& choice);

  bool Takes(CommandTakes what) const { return (takes & what) != 0; }
};

// Every command, in the order --help shows them.
std::span<const CommandEntry* const> CommandTable();

// The command of that name, or null.
const CommandEntry* FindCommand(std::string_view name);

// The text of --help, made from the command and option tables.
std::string UsageText();

// The rows of the table, each defined in its family's file.
extern const CommandEntry kCheckCommand;  // check_command.cpp
extern const CommandEntry kCatalogCommand, kResizeCommand, kPurgeOfflineCommand,
    kSortCommand;                                         // maintenance_commands.cpp
extern const CommandEntry kHelpCommand, kVersionCommand;  // info_commands.cpp
extern const CommandEntry kListCommand, kFindCommand, kFindTextCommand;  // list_commands.cpp
extern const CommandEntry kTestCommand;                   // archive_commands.cpp
extern const CommandEntry kTossCommand;                   // toss_command.cpp
extern const CommandEntry kImportCommand;                 // import_command.cpp
extern const CommandEntry kRenameLongCommand;             // rename_long_command.cpp
extern const CommandEntry kHistoryCommand, kUndoCommand;  // journal_commands.cpp
