#include "describe/outside_readers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/seam/file_ops.h"
#include "platform/process/pipe_reading.h"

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
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  char* no_environment[] = {nullptr};
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  int err = posix_spawn_file_actions_adddup2(&files, archive_fd, 0);
  if (!err) err = posix_spawn_file_actions_adddup2(&files, out[1], 1);
  if (!err)
    err = errors_too ? posix_spawn_file_actions_adddup2(&files, out[1], 2)
                     : posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  if (!err) err = posix_spawn_file_actions_addclosefrom_np(&files, 3);
  if (!err) err = posix_spawnattr_setsigdefault(&attributes, &all);
  if (!err) err = posix_spawnattr_setsigmask(&attributes, &none);
  if (!err) err = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t child = -1;
  if (!err) err = posix_spawn(&child, program.c_str(), &files, &attributes, argv.data(), no_environment);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  if (err) {
    close(out[0]);
    return run;
  }
  run.started = true;
  const PipeEnd end = ReadPipeUntil(out[0], deadline, max_output, true, run.output);
  const bool ended = end == PipeEnd::kClosed;
  run.in_time = end != PipeEnd::kTimedOut;
  run.overflowed = end == PipeEnd::kFull;
  close(out[0]);
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
