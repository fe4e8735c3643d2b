#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/options.h"
#include "shell/program.h"

namespace {

// The screens with the arguments the command line handed on.
int RunScreens(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  return RunProgram(static_cast<int>(argv.size()) - 1, argv.data());
}

}  // namespace

int main(int argc, char** argv) {
  // The DOS program's arguments go straight to the screens; ORVANTO's own
  // options start with "--", and may still leave the screens to start.
  if (argc > 1 && IsLongOption(argv[1])) {
    CommandLineOutcome outcome = RunCommandLine(argc, argv);
    if (outcome.screen_arguments.empty()) return outcome.status;
    return RunScreens(std::move(outcome.screen_arguments));
  }
  return RunProgram(argc, argv);
}
