// Writes the bash completion script, made from the command table, to the
// file named (or standard output): the build installs it with the program.
//
//   make_bash_completion <file>

#include <cstdio>
#include <string>

#include "cli/bash_completion.h"

int main(int argc, char** argv) {
  const std::string script = BashCompletionScript();
  FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(script.data(), 1, script.size(), out) == script.size();
  return (argc > 1 ? std::fclose(out) == 0 : std::fflush(out) == 0) && written ? 0 : 1;
}
