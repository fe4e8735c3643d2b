// The command line of the unattended program: the DOS program's own
// arguments ("/S", anything else starts the screens) and ORVANTO's options,
// which start with "--".
#pragma once

#include <string>
#include <vector>

enum class Command { kScreens, kHelp, kVersion, kCheck, kCatalog, kResize, kPurgeOffline, kSort };

struct Options {
  Command command = Command::kScreens;
  bool dry_run = false;
  bool verbose = false;     // the summary line even when nothing was found or changed
  std::string dosbox_conf;  // empty: none given
  bool all_areas = true;    // no area named, or "all"
  std::vector<int> areas;   // area numbers as the selector shows them (from 1)
  // The arguments the screens get when no command is given (the DOS
  // program's own: argv[0] and then "/S" or anything else).
  std::vector<std::string> program_arguments;
};

// True when the first argument asks for ORVANTO's own command line rather
// than the DOS program's.
bool IsLongOption(const char* argument);

// Parses argv. On a mistake returns false with a one-line message in error;
// an argument it quotes has its control bytes made visible (visible_text.h).
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// The text of --help.
const char* UsageText();
