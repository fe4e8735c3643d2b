// The command line of the unattended program: the DOS program's own
// arguments ("/S", anything else starts the screens) and ORVANTO's options,
// which start with "--": a command of the command table, the options of
// the table below, and the areas.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/command.h"

struct Options {
  const CommandEntry* command = nullptr;  // null: the screens
  bool dry_run = false;
  bool verbose = false;     // the summary line even when nothing was found or changed
  std::string dosbox_conf;  // empty: none given
  std::string pattern;      // what a command that takes one was given (kTakesPattern)
  std::string format;       // --format: empty (text), "text", "utf8" or "json"
  std::string new_days;     // --new DAYS: empty, or a number from 1
  std::string output;       // --output FILE: empty for standard output
  bool content = false;     // --content
  bool no_cache = false;    // --no-cache
  std::string test_timeout;  // --test-timeout SECONDS: empty for the default
  std::string scan_cmd;      // --scan-cmd COMMAND: empty for none
  std::string scan_timeout;  // --scan-timeout SECONDS: empty for the default
  std::string tic_areas;     // --tic-areas FILE: empty for TICAREAS.CFG
  std::string bad;           // --bad DIR: empty for BAD in INBOUND
  std::string hold_days;     // --hold-days N: empty for the default
  std::string dialect;       // --dialect NAME: empty to tell it from the file
  std::string encoding;      // --encoding NAME: empty to tell it from the file
  bool replace_descriptions = false;  // --replace-descriptions
  std::string since_days;    // --since DAYS: empty, or a number from 1
  bool force = false;        // --force
  bool all_areas = true;    // no area named, or "all"
  std::vector<int> areas;   // area numbers as the selector shows them (from 1)
  bool excepting = false;   // --except given
  std::vector<int> except;  // the areas after --except, left out of the choice
  // The arguments the screens get when no command is given (the DOS
  // program's own: argv[0] and then "/S" or anything else).
  std::vector<std::string> program_arguments;
};

// An option other than a command: a switch, or one with an argument
// ("--dosbox-conf FILE" or "--dosbox-conf=FILE").
struct OptionEntry {
  const char* name;      // "--dry-run"
  const char* argument;  // what --help calls its argument ("FILE"), or null: a switch
  const char* missing;   // what a mistake says it needs ("a file"), for one with an argument
  const char* help;      // its lines in --help, '\n' between them
  // The commands it goes with (those that take it); kTakesNothing: with
  // any command, and with the screens.
  CommandTakes with;
  bool Options::*on;            // a switch sets this
  std::string Options::*value;  // one with an argument sets this
};

// The options, in the order --help shows them.
std::span<const OptionEntry> OptionTable();

// True when the first argument asks for ORVANTO's own command line rather
// than the DOS program's.
bool IsLongOption(const char* argument);

// Parses argv. On a mistake returns false with a one-line message in error;
// an argument it quotes has its control bytes made visible (visible_text.h).
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
