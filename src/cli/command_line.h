// ORVANTO run from the command line: the options that start with "--",
// for maintenance without the screens (from cron, say), and the DOS
// program's own arguments handed on to the screens.
#pragma once

#include <string>
#include <vector>

// What the command line leaves to its caller.
struct CommandLineOutcome {
  int status = 0;  // the exit status of what ran
  // Not empty when the arguments ask for the screens (the DOS program's
  // own arguments after the options, argv[0] first): nothing was run, and
  // the caller starts the screens with these.
  std::vector<std::string> screen_arguments;
};

// Runs what the arguments ask for, or answers the screens' arguments.
CommandLineOutcome RunCommandLine(int argc, char** argv);
