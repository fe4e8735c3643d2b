#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Reads both pipes to their ends together, so that neither can fill up.
void ReadBoth(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {&out, &err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        fds[i].fd = -1;
        --open_count;
      } else {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
}

}  // namespace

BinaryOutcome RunBinary(const std::string& program, const std::string& directory,
                        const std::vector<std::string>& args,
                        const std::vector<std::string>& extra_environment) {
  int out[2], err[2];
  BinaryOutcome outcome;
  if (pipe(out) != 0 || pipe(err) != 0) return outcome;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    close(out[0]);
    close(err[0]);
    for (const std::string& entry : extra_environment) putenv(const_cast<char*>(entry.c_str()));
    if (chdir(directory.c_str()) != 0) _exit(120);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ReadBoth(out[0], err[0], outcome.out, outcome.err);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}
