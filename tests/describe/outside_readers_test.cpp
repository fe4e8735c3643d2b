#include "describe/outside_readers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/in_child.h"

namespace {

// The soft processor-time limit a tool started now is given, as the shell
// says it ("unlimited" or seconds), with `seconds` left to the job.
std::string ToolsProcessorLimit(int seconds) {
  const int archive = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const ToolRun run = RunTool("/bin/sh", {"-c", "ulimit -t"}, archive,
                              ReaderClock::now() + std::chrono::seconds(seconds), 100, false);
  close(archive);
  return run.started && run.status == 0 ? run.output : "not run";
}

}  // namespace

// A tool gets the time left to the job it serves, not the reader's own
// limit, which in a session has grown with every archive before.
TEST(OutsideTools, AToolHasTheProcessorTimeLeftToItsJob) {
  const std::string limit = ToolsProcessorLimit(5);
  const long seconds = std::strtol(limit.c_str(), nullptr, 10);
  EXPECT_GE(seconds, 2) << limit;
  EXPECT_LE(seconds, 7) << limit;
  // Never more than the reader itself may have: a lower limit of its own
  // is kept, and the tool still runs.
  EXPECT_EQ(InChild([] {
              const struct rlimit cpu = {3, 4};
              if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(10);
              _exit(ToolsProcessorLimit(60) == "3\n" ? 0 : 1);
            }),
            0);
}
