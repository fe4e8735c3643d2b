#include "describe/outside_readers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
  ChildSpec spec;
  spec.program = program;
  spec.argv = {program};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.environment.emplace();  // none at all
  spec.input = archive_fd;
  spec.output = out[1];
  spec.errors = errors_too ? out[1] : -1;
  const StartedChild started = StartChild(spec);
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
