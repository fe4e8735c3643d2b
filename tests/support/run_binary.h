// Runs the real binary the way cron would: in a directory, with arguments,
// standard input from /dev/null, and standard output and error captured.
#pragma once

#include <string>
#include <vector>

struct BinaryOutcome {
  int status = -1;  // the exit code, or -1 when a signal ended it
  std::string out, err;
};

// Runs program (ORVANTO_BINARY in the tests) in directory with args after
// argv[0]; extra_environment holds "NAME=value" entries added to the test's.
BinaryOutcome RunBinary(const std::string& program, const std::string& directory,
                        const std::vector<std::string>& args,
                        const std::vector<std::string>& extra_environment = {});
