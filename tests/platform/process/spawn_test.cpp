// The one way children are started: the descriptors, the environment, the
// signals, the group and the limits each child gets, by either way of
// starting it (plainly, or under limits), and a clear failure for a program
// that cannot run.
#include "platform/process/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/process/pipe_reading.h"
#include "support/host_builder.h"
#include "support/in_child.h"

namespace {

// A harmless limit, to take the way of starting a child under limits.
const ChildLimit kNoCore = {RLIMIT_CORE, 0, 0};

// Each case runs plainly and under a limit.
class Spawn : public ::testing::TestWithParam<bool> {
 protected:
  ChildSetup Spec(const std::string& program, std::vector<std::string> argv) {
    ChildSetup setup;
    setup.program = program;
    setup.argv = std::move(argv);
    if (GetParam()) setup.limits = {kNoCore};
    return setup;
  }

  // Runs the child with its output (and, with errors_too, its errors) on
  // a pipe and answers what it wrote; its exit status in *status.
  std::string Output(ChildSetup setup, bool errors_too = false, int* status = nullptr) {
    int out[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    setup.output = out[1];
    if (errors_too) setup.errors = out[1];
    const StartedChild started = StartChild(setup);
    close(out[1]);
    EXPECT_FALSE(started.error) << std::strerror(started.error.value);
    std::string text;
    if (started.pid > 0) {
      EXPECT_EQ(ReadPipeUntil(out[0], std::chrono::steady_clock::now() + std::chrono::minutes(1), 1 << 20,
                              true, text),
                PipeEnd::kClosed);
      int got = 0;
      EXPECT_TRUE(ReapChild(started.pid, got));
      if (status) *status = got;
    }
    close(out[0]);
    return text;
  }
};

INSTANTIATE_TEST_SUITE_P(PlainlyAndUnderLimits, Spawn, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "UnderLimits" : "Plainly"; });

}  // namespace

// A descriptor of this process that is not marked close-on-exec reaches
// no child; what is not given is /dev/null.
TEST_P(Spawn, TheChildGetsItsThreeDescriptorsAndNoOther) {
  const int leaked = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  ASSERT_EQ(dup2(leaked, 40), 40);
  int loose[2];
  ASSERT_EQ(pipe(loose), 0);
  // ls lists the descriptors it holds itself: 0 to 2, and 3, the folder
  // it reads; one more would take 3 and push the folder's to 4.
  EXPECT_EQ(Output(Spec("/bin/ls", {"ls", "/proc/self/fd"})), "0\n1\n2\n3\n");
  EXPECT_EQ(Output(Spec("/bin/readlink", {"readlink", "/proc/self/fd/0", "/proc/self/fd/2"})),
            "/dev/null\n/dev/null\n");
  for (int fd : {leaked, 40, loose[0], loose[1]}) close(fd);
}

// Errors go where they are sent, also to the pipe of the output.
TEST_P(Spawn, ErrorsGoWhereTheyAreSent) {
  EXPECT_EQ(Output(Spec("/bin/sh", {"sh", "-c", "echo out; echo err >&2"}), true), "out\nerr\n");
  EXPECT_EQ(Output(Spec("/bin/sh", {"sh", "-c", "echo out; echo err >&2"})), "out\n");
}

// The descriptors given may sit at 0 to 2 themselves (a program started
// with its standard input closed): each still reaches the child where it
// is to go.
TEST_P(Spawn, DescriptorsGivenAtZeroToTwoReachTheirPlaces) {
  const bool limited = GetParam();
  const int code = InChild([limited] {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0 || dup2(out[1], 0) != 0) _exit(2);
    close(out[1]);
    ChildSetup setup;
    setup.program = "/bin/echo";
    setup.argv = {"echo", "through"};
    setup.output = 0;  // input: /dev/null, opened over 0 first
    if (limited) setup.limits = {kNoCore};
    const StartedChild started = StartChild(setup);
    close(0);
    std::string text;
    ReadPipeUntil(out[0], std::chrono::steady_clock::now() + std::chrono::minutes(1), 64, true, text);
    int status = 0;
    if (started.pid < 0 || !ReapChild(started.pid, status)) _exit(3);
    _exit(text == "through\n" ? 0 : 1);
  });
  EXPECT_EQ(code, 0);
}

TEST_P(Spawn, TheEnvironmentIsTheOneGiven) {
  ChildSetup setup = Spec("/usr/bin/env", {"env"});
  setup.environment = std::vector<std::string>{"A=1", "B=two words"};
  EXPECT_EQ(Output(setup), "A=1\nB=two words\n");
  setup.environment.emplace();
  EXPECT_EQ(Output(setup), "");
  // None given: this process's own.
  ASSERT_EQ(setenv("ORVANTO_SPAWN_TEST", "inherited", 1), 0);
  setup.environment.reset();
  EXPECT_NE(Output(setup).find("\nORVANTO_SPAWN_TEST=inherited\n"), std::string::npos);
  unsetenv("ORVANTO_SPAWN_TEST");
}

// What this process ignores or blocks, the child neither ignores nor
// blocks.
TEST_P(Spawn, EverySignalIsAsTheSystemLeavesIt) {
  struct sigaction ignore = {}, before_usr1 = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &ignore, &before_usr1), 0);
  sigset_t usr2, before_mask;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &usr2, &before_mask), 0);
  const std::string status = Output(Spec("/bin/grep", {"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"}));
  sigprocmask(SIG_SETMASK, &before_mask, nullptr);
  sigaction(SIGUSR1, &before_usr1, nullptr);
  const std::string blocked = "SigBlk:\t", ignored = "\nSigIgn:\t";
  ASSERT_EQ(status.compare(0, blocked.size(), blocked), 0) << status;
  const std::size_t at = status.find(ignored);
  ASSERT_NE(at, std::string::npos) << status;
  EXPECT_EQ(std::stoull(status.substr(blocked.size(), at - blocked.size()), nullptr, 16), 0u) << status;
  // glibc's own two signals (32 and 33), which its posix_spawn leaves
  // ignored and a program's C library takes back, aside.
  const unsigned long long glibcs = 3ull << 31;
  EXPECT_EQ(std::stoull(status.substr(at + ignored.size()), nullptr, 16) & ~glibcs, 0u) << status;
}

// A group of its own is led by the child, as it runs; without one it is
// in this process's group.
TEST_P(Spawn, AGroupOfItsOwnIsLedByTheChild) {
  for (bool own : {true, false}) {
    int hold[2];
    ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
    ChildSetup setup = Spec("/bin/cat", {"cat"});
    setup.input = hold[0];
    setup.own_group = own;
    const StartedChild started = StartChild(setup);
    close(hold[0]);
    ASSERT_GT(started.pid, 0) << std::strerror(started.error.value);
    EXPECT_EQ(getpgid(started.pid), own ? started.pid : getpgrp()) << own;
    close(hold[1]);  // cat ends at its input's end
    int status = 0;
    EXPECT_TRUE(ReapChild(started.pid, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// A program that is not there, or cannot run, does not start: the reason,
// and no child left behind.
TEST_P(Spawn, AProgramThatCannotRunIsAClearFailure) {
  HostBuilder host;
  host.WriteFile("NOTEXEC", "#!/bin/sh\necho ran\n");
  ASSERT_EQ(chmod((host.root() + "/NOTEXEC").c_str(), 0644), 0);
  const struct {
    std::string program;
    int error;
  } cases[] = {{host.root() + "/NOPE", ENOENT},
               {host.root() + "/NOTEXEC", EACCES},
               {host.root() + "/NOPE/X", ENOENT}};
  for (const auto& c : cases) {
    const StartedChild started = StartChild(Spec(c.program, {"x"}));
    EXPECT_EQ(started.pid, -1) << c.program;
    EXPECT_EQ(started.error, Errno(c.error)) << c.program << ": " << std::strerror(started.error.value);
  }
  int status = 0;
  EXPECT_LE(waitpid(-1, &status, WNOHANG), 0) << "a child was left to reap";
}

// A name without a '/' is looked for on PATH, where that is asked for.
TEST(SpawnSearch, ANameIsLookedForOnThePath) {
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ChildSetup setup;
  setup.program = "echo";
  setup.search_path = true;
  setup.argv = {"echo", "found"};
  setup.output = out[1];
  const StartedChild started = StartChild(setup);
  close(out[1]);
  ASSERT_GT(started.pid, 0) << std::strerror(started.error.value);
  std::string text;
  ReadPipeUntil(out[0], std::chrono::steady_clock::now() + std::chrono::minutes(1), 64, true, text);
  close(out[0]);
  int status = 0;
  EXPECT_TRUE(ReapChild(started.pid, status));
  EXPECT_EQ(text, "found\n");
  setup.program = "orvanto-no-such-program";
  setup.output = -1;
  EXPECT_EQ(StartChild(setup).error, Errno(ENOENT));
  // Limits are not for a program looked for on PATH.
  setup.program = "echo";
  setup.limits = {kNoCore};
  EXPECT_EQ(StartChild(setup).error, Errno(EINVAL));
}

// The limits hold in the child, soft and hard alike.
TEST(SpawnLimits, TheChildRunsUnderTheLimitsGiven) {
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ChildSetup setup;
  setup.program = "/bin/sh";
  setup.argv = {"sh", "-c", "ulimit -c; ulimit -H -c; ulimit -n; ulimit -H -n"};
  setup.output = out[1];
  setup.limits = {{RLIMIT_CORE, 0, 0}, {RLIMIT_NOFILE, 48, 64}};
  const StartedChild started = StartChild(setup);
  close(out[1]);
  ASSERT_GT(started.pid, 0) << std::strerror(started.error.value);
  std::string text;
  ReadPipeUntil(out[0], std::chrono::steady_clock::now() + std::chrono::minutes(1), 256, true, text);
  close(out[0]);
  int status = 0;
  EXPECT_TRUE(ReapChild(started.pid, status));
  EXPECT_EQ(text, "0\n0\n48\n64\n");
  // A limit that cannot be set is a failure to start, not a child without
  // it.
  setup.output = -1;
  setup.limits = {{RLIMIT_NOFILE, 64, 32}};
  EXPECT_EQ(StartChild(setup).error, Errno(EINVAL));
}

// The reaping of a pid that is no child of this process.
TEST(SpawnReap, ANonChildIsNotReaped) {
  int status = 12345;
  EXPECT_FALSE(ReapChild(getppid(), status));
  EXPECT_EQ(status, 12345);
}
