#include "describe/outside_readers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/seam/file_ops.h"
#include "platform/process/pipe_reading.h"
#include "platform/process/spawn.h"

namespace {

// The only places the tools are taken from.
constexpr const char* kToolDirectories[] = {"/usr/bin/", "/bin/"};

std::string FindTool(const char* name) {
  for (const char* dir : kToolDirectories) {
    std::string path = std::string(dir) + name;
    struct stat st;
    if (file_ops::Stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
      return path;
  }
  return std::string();
}

}  // namespace

const OutsideTools& FindOutsideTools() {
  static const OutsideTools tools = [] {
    OutsideTools found;
    found.lsar = FindTool("lsar");
    found.unar = FindTool("unar");
    return found;
  }();
  return tools;
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args, int archive_fd,
                ReaderClock::time_point deadline, std::size_t max_output, bool errors_too) {
  ToolRun run;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  ChildSetup setup;
  setup.program = program;
  setup.argv = {program};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.environment.emplace();  // none at all
  setup.input = archive_fd;
  setup.output = out[1];
  setup.errors = errors_too ? out[1] : -1;
  // The tool's processor time is the job's time that is left, as for the
  // reader itself; in a session the reader's own count has grown with the
  // archives before, and would give the tool theirs too.
  struct rlimit cpu;
  if (getrlimit(RLIMIT_CPU, &cpu) == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - ReaderClock::now());
    const rlim_t seconds = static_cast<rlim_t>(std::max<long long>(0, left.count())) + 2;
    if (cpu.rlim_max == RLIM_INFINITY || seconds < cpu.rlim_max)
      setup.limits.push_back({RLIMIT_CPU, seconds, std::min<rlim_t>(seconds + 1, cpu.rlim_max)});
  }
  const StartedChild started = StartChild(setup);
  close(out[1]);
  if (started.error) {
    close(out[0]);
    return run;
  }
  const pid_t child = started.pid;
  run.started = true;
  const PipeEnd end = ReadPipeUntil(out[0], deadline, max_output, true, run.output);
  const bool ended = end == PipeEnd::kClosed;
  run.in_time = end != PipeEnd::kTimedOut;
  run.overflowed = end == PipeEnd::kFull;
  close(out[0]);
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  const bool reaped = ReapChild(child, status);
  run.status = reaped && ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
