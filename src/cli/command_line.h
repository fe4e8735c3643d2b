// ORVANTO run from the command line: the options that start with "--",
// for maintenance without the screens (from cron, say), and the DOS
// program's own arguments handed on to the screens.
#pragma once

// Runs what the arguments ask for and returns the exit status.
int RunCommandLine(int argc, char** argv);
