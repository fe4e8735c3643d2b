// Starting a child program, the one way every child of the program is
// started (the archive reader, the tools it runs, the operator's scanner):
// an argument vector and no shell; the environment given, or this
// process's own; standard input, output and error as asked, /dev/null
// where none is given; no other descriptor of this process; every signal
// as the system leaves it and none blocked; where asked, a process group
// of its own and resource limits that hold from its first instruction.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dos_codes.h"

// One resource limit (setrlimit's) the child starts under.
struct ChildLimit {
  int resource;  // RLIMIT_CORE, RLIMIT_CPU, ...
  rlim_t soft, hard;
};

struct ChildSetup {
  // The program's path. With search_path, one without a '/' is looked for
  // in the directories of PATH, as a shell would.
  std::string program;
  bool search_path = false;
  // Its arguments, argv[0] first.
  std::vector<std::string> argv;
  // "NAME=value" each; none: this process's environment.
  std::optional<std::vector<std::string>> environment;
  // Its standard input, output and error: descriptors of this process
  // (one may serve several), or -1 for /dev/null.
  int input = -1, output = -1, errors = -1;
  // A process group of its own, led by it, so that whatever it starts can
  // be ended with it.
  bool own_group = false;
  // Set in the child before the program runs; none: this process's own.
  // (Not with search_path.)
  std::vector<ChildLimit> limits;
};

struct StartedChild {
  pid_t pid = -1;  // -1 when it did not start
  Errno error;     // why it did not: ENOENT for a program that is not there, ...
};

// Starts the child; when StartChild answers a pid, the program is running
// (its exec has succeeded) and the caller is to reap it.
[[nodiscard]] StartedChild StartChild(const ChildSetup& setup);

// Waits for the child's end, through interruptions, and reaps it; false
// (status untouched) when pid is no child of this process to wait for.
bool ReapChild(pid_t child, int& status);
