#include "cli/command_line.h"
#include "cli/options.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  // The DOS program's arguments go straight to the screens; ORVANTO's own
  // options start with "--".
  if (argc > 1 && IsLongOption(argv[1])) return RunCommandLine(argc, argv);
  return RunProgram(argc, argv);
}
