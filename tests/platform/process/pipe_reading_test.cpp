#include "platform/process/pipe_reading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/host_builder.h"
#include "support/left_behind.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts /bin/sh -c script with its standard output on a new pipe, whose
// reading end goes to *out.
pid_t StartShell(const std::string& script, int* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 1);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  *out = fds[0];
  return child;
}

}  // namespace

// All the child wrote is read, more than a pipe holds at once, though a
// process it left behind holds the pipe open; the child is left to reap.
TEST(PipeReading, TheEndIsTheChildsExitNotThePipes) {
  HostBuilder host;
  const LeftBehind left(host.root());
  int out = -1;
  pid_t child = StartShell(left.Start("") + "; head -c 300000 /dev/zero | tr '\\0' x; exit 3", &out);
  ASSERT_GT(child, 0);
  std::string bytes;
  const PipeEnd end = ReadPipeUntilExit(out, child, Clock::now() + std::chrono::minutes(5), 1 << 20, false, bytes);
  EXPECT_EQ(end, PipeEnd::kExited);
  EXPECT_EQ(bytes, std::string(300000, 'x'));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  EXPECT_TRUE(left.RanOn());
  close(out);
}

// A child that lets go of its output and goes on is waited for until the
// deadline.
TEST(PipeReading, APipeClosedBeforeTheExitIsWaitedPast) {
  HostBuilder host;
  const LeftBehind left(host.root());
  int out = -1;
  pid_t child = StartShell("echo early; exec >&-; read line < '" + host.root() + "/fifo'", &out);
  ASSERT_GT(child, 0);
  std::string bytes;
  const PipeEnd end =
      ReadPipeUntilExit(out, child, Clock::now() + std::chrono::milliseconds(300), 1 << 20, false, bytes);
  EXPECT_EQ(end, PipeEnd::kTimedOut);
  EXPECT_EQ(bytes, "early\n");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(out);
}
