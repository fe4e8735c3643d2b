#include "support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void PutEnvironment(const std::vector<std::string>& environment) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  for (const std::string& entry : environment) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos)
      unsetenv(entry.c_str());
    else
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
}

void Answer(const char* bytes, size_t len, void* user) {
  const int fd = *static_cast<int*>(user);
  if (fd >= 0) (void)!write(fd, bytes, len);
}

}  // namespace

PtyTerminal::PtyTerminal(int columns, int rows)
    : screen_(columns, rows), columns_(columns), rows_(rows) {
  // The emulator's answers to status requests go back to the program.
  screen_.SetAnswerSink(Answer, &master_);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

bool PtyTerminal::Fork(const std::function<void()>& in_child) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns_);
  ws.ws_row = static_cast<unsigned short>(rows_);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    in_child();
    _exit(127);
  }
  master_ = master;
  pid_ = pid;
  // Keeping a slave descriptor open ourselves keeps the pty's settings alive
  // after the child has gone, so they can be checked then.
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  return true;
}

bool PtyTerminal::Start(const std::string& program, const std::vector<std::string>& args,
                        const std::string& working_directory,
                        const std::vector<std::string>& environment) {
  return Fork([&] {
    if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) _exit(126);
    PutEnvironment(environment);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  });
}

bool PtyTerminal::StartFunction(const std::function<int()>& body,
                                const std::vector<std::string>& environment) {
  return Fork([&] {
    PutEnvironment(environment);
    _exit(body());
  });
}

void PtyTerminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyTerminal::Resize(int columns, int rows) {
  // Take in what was drawn at the old size first.
  Pump(0);
  columns_ = columns;
  rows_ = rows;
  screen_.Resize(columns, rows);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyTerminal::Signal(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

void PtyTerminal::Pump(int timeout_ms) {
  if (master_ < 0) return;
  pollfd p{master_, POLLIN, 0};
  int wait = timeout_ms;
  while (poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
    char buf[8192];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    output_.append(buf, static_cast<size_t>(n));
    screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    wait = 0;
  }
}

void PtyTerminal::Reap() {
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    status_ = status;
  }
}

bool PtyTerminal::WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    Pump(0);
    if (condition()) return true;
    const int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    Reap();
    Pump(static_cast<int>(left < 20 ? left : 20));
  }
}

bool PtyTerminal::WaitForText(std::string_view text, int column, int row, int timeout_ms) {
  const int length = static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  return WaitFor([&] { return TextAt(column, row, length) == text; }, timeout_ms);
}

bool PtyTerminal::WaitForTextAnywhere(std::string_view text, int timeout_ms) {
  return WaitFor(
      [&] {
        for (int row = 1; row <= rows_; ++row)
          if (RowText(row).find(text) != std::string::npos) return true;
        return false;
      },
      timeout_ms);
}

bool PtyTerminal::WaitForExit(int timeout_ms) {
  const bool ended = WaitFor(
      [&] {
        Reap();
        return exited_;
      },
      timeout_ms);
  // Everything the child wrote is in the pty now.
  Pump(0);
  return ended;
}

int PtyTerminal::exit_code() const {
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int PtyTerminal::exit_signal() const {
  return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

bool PtyTerminal::CookedMode() const {
  termios t;
  if (tcgetattr(slave_ >= 0 ? slave_ : master_, &t) != 0) return false;
  return (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

std::string PtyTerminal::TextAt(int column, int row, int length) const {
  std::string s;
  for (int c = column; c < column + length && c <= columns_; ++c) s += CellAt(c, row).Utf8();
  return s;
}

std::string PtyTerminal::Dump() const {
  std::string s = screen_.Dump();
  if (exited_)
    s += "exit status " + std::to_string(exit_code()) + " signal " + std::to_string(exit_signal()) +
         "\n";
  return s;
}
