#include "platform/process/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The descriptors a child gets as its standard input, output and error.
using StandardFds = int[3];

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Copies, from 3 on, of the descriptors given for the child that sit at 0,
// 1 or 2: the child's 0 to 2 are set one after another, and a source among
// them could be overwritten before it is copied. Closed when done.
class AboveStandardFds {
 public:
  explicit AboveStandardFds(const ChildSetup& setup) : fds_{setup.input, setup.output, setup.errors} {
    for (int& fd : fds_)
      if (fd >= 0 && fd <= 2) {
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) error_ = Errno(errno);
        for (int& same : fds_)
          if (&same != &fd && same == fd) same = copy;
        copies_[copied_++] = fd = copy;
      }
  }
  ~AboveStandardFds() {
    for (int i = 0; i < copied_; ++i)
      if (copies_[i] >= 0) close(copies_[i]);
  }
  AboveStandardFds(const AboveStandardFds&) = delete;
  AboveStandardFds& operator=(const AboveStandardFds&) = delete;

  const StandardFds& fds() const { return fds_; }
  Errno error() const { return error_; }

 private:
  StandardFds fds_;
  int copies_[3] = {-1, -1, -1};
  int copied_ = 0;
  Errno error_;
};

int NullMode(int target) { return target == 0 ? O_RDONLY : O_WRONLY; }

// posix_spawn does it all where no limit is asked for.
StartedChild SpawnPlainly(const ChildSetup& setup, const StandardFds& fds, char* const argv[], char* const envp[]) {
  StartedChild started;
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  if (int err = posix_spawn_file_actions_init(&files)) {
    started.error = Errno(err);
    return started;
  }
  if (int err = posix_spawnattr_init(&attributes)) {
    posix_spawn_file_actions_destroy(&files);
    started.error = Errno(err);
    return started;
  }
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  int err = 0;
  for (int target = 0; target < 3 && !err; ++target)
    err = fds[target] >= 0 ? posix_spawn_file_actions_adddup2(&files, fds[target], target)
                           : posix_spawn_file_actions_addopen(&files, target, "/dev/null", NullMode(target), 0);
  if (!err) err = posix_spawn_file_actions_addclosefrom_np(&files, 3);
  if (!err) err = posix_spawnattr_setsigdefault(&attributes, &all);
  if (!err) err = posix_spawnattr_setsigmask(&attributes, &none);
  if (!err && setup.own_group) err = posix_spawnattr_setpgroup(&attributes, 0);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (setup.own_group) flags |= POSIX_SPAWN_SETPGROUP;
  if (!err) err = posix_spawnattr_setflags(&attributes, flags);
  pid_t child = -1;
  if (!err)
    err = setup.search_path ? posix_spawnp(&child, setup.program.c_str(), &files, &attributes, argv, envp)
                           : posix_spawn(&child, setup.program.c_str(), &files, &attributes, argv, envp);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (err) started.error = Errno(err);
  else started.pid = child;
  return started;
}

// What the child needs, made before it is started: it borrows this
// process's memory until its exec (vfork), so it writes none of it and
// allocates nothing; it only reads this and makes system calls.
struct ChildPlan {
  const char* program;
  char* const* argv;
  char* const* envp;
  const int* fds;
  const ChildSetup* setup;
  int report;  // the write end of the pipe that tells a failure, from 3 on
  long most_fds;
};

// The child's side: set up, then the program; on a failure its errno goes
// down the report pipe and the child ends. It never returns.
[[noreturn]] void RunChild(const ChildPlan& plan) {
  auto fail = [&plan] {
    const int err = errno;
    ssize_t ignored = write(plan.report, &err, sizeof err);
    (void)ignored;
    _exit(127);
  };
  if (plan.setup->own_group && setpgid(0, 0) != 0) fail();
  for (int target = 0; target < 3; ++target) {
    if (plan.fds[target] >= 0) {
      if (dup2(plan.fds[target], target) < 0) fail();
      continue;
    }
    const int null_fd = open("/dev/null", NullMode(target));
    if (null_fd < 0) fail();
    if (null_fd != target) {
      if (dup2(null_fd, target) < 0) fail();
      close(null_fd);
    }
  }
  // Everything else, but the report (closed by the exec itself).
  const bool closed = (plan.report == 3 || syscall(SYS_close_range, 3u, plan.report - 1u, 0u) == 0) &&
                      syscall(SYS_close_range, plan.report + 1u, ~0u, 0u) == 0;
  if (!closed)
    for (long fd = 3; fd < plan.most_fds; ++fd)
      if (fd != plan.report) close(static_cast<int>(fd));
  for (const ChildLimit& limit : plan.setup->limits) {
    const struct rlimit value = {limit.soft, limit.hard};
    if (setrlimit(limit.resource, &value) != 0) fail();
  }
  struct sigaction by_default = {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &by_default, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(plan.program, plan.argv, plan.envp);
  fail();
  _exit(127);
}

// Limits can be set only in the child before its exec, which posix_spawn
// has no way to do: vfork, as posix_spawn itself does (this process waits,
// and no copy of its memory is made), and a pipe for the exec's failure.
StartedChild SpawnLimited(const ChildSetup& setup, const StandardFds& fds, char* const argv[], char* const envp[]) {
  StartedChild started;
  if (setup.search_path) {
    started.error = Errno(EINVAL);
    return started;
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    started.error = Errno(errno);
    return started;
  }
  // The write end above the child's 0 to 2, which it sets first.
  if (report[1] <= 2) {
    const int above = fcntl(report[1], F_DUPFD_CLOEXEC, 3);
    const int err = errno;
    close(report[1]);
    if (above < 0) {
      close(report[0]);
      started.error = Errno(err);
      return started;
    }
    report[1] = above;
  }
  const ChildPlan plan = {setup.program.c_str(), argv, envp, fds, &setup, report[1], sysconf(_SC_OPEN_MAX)};
  // No handler of this process may run in the child before it has put
  // every signal back as the system leaves it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t child = vfork();
  if (child == 0) RunChild(plan);
  const int start_errno = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    started.error = Errno(start_errno);
    return started;
  }
  // Nothing arrives when the exec succeeds: the pipe closes with it.
  int child_errno = 0;
  ssize_t got;
  while ((got = read(report[0], &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    int status = 0;
    ReapChild(child, status);
    started.error = Errno(child_errno != 0 ? child_errno : ECHILD);
    return started;
  }
  started.pid = child;
  return started;
}

}  // namespace

StartedChild StartChild(const ChildSetup& setup) {
  std::vector<std::string> args = setup.argv;
  if (args.empty()) args.push_back(setup.program);
  std::vector<char*> argv = Pointers(args);
  std::vector<std::string> settings = setup.environment.value_or(std::vector<std::string>());
  std::vector<char*> envp = Pointers(settings);
  char* const* environment = setup.environment ? envp.data() : environ;
  const AboveStandardFds fds(setup);
  if (fds.error()) return StartedChild{-1, fds.error()};
  return setup.limits.empty() ? SpawnPlainly(setup, fds.fds(), argv.data(), environment)
                             : SpawnLimited(setup, fds.fds(), argv.data(), environment);
}

bool ReapChild(pid_t child, int& status) {
  int got = 0;
  for (;;) {
    const pid_t reaped = waitpid(child, &got, 0);
    if (reaped == child) {
      status = got;
      return true;
    }
    if (reaped < 0 && errno == EINTR) continue;
    return false;
  }
}
