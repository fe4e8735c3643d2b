#include "services/reader_process.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/seam/file_ops.h"
#include "platform/process/pipe_reading.h"
#include "platform/process/spawn.h"
#include "platform/sanitizer.h"

#ifndef ORVANTO_LIBEXEC_DIR
#define ORVANTO_LIBEXEC_DIR "/usr/local/libexec/orvanto"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char kDescribeName[] = "orvanto-describe";

// The reader as found or set; built on first use, so that it can be set
// before main.
struct DescribeChoice {
  std::string program;
  bool looked_up = false;
};
DescribeChoice& Choice() {
  static DescribeChoice choice;
  return choice;
}

bool IsProgram(const std::string& path) {
  struct stat st;
  return file_ops::Stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The directory of the running program, with its slash; "" when unknown.
std::string ProgramDirectory() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return std::string();
  std::string path(self, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

const std::string& DescribeProgram() {
  DescribeChoice& choice = Choice();
  if (!choice.looked_up) {
    choice.looked_up = true;
    // Beside the program (a build folder), then where make install puts it
    // for the program's own prefix, then for the prefix it was built for.
    const std::string dir = ProgramDirectory();
    const std::string candidates[] = {
        dir.empty() ? std::string() : dir + kDescribeName,
        dir.empty() ? std::string() : dir + "../libexec/orvanto/" + kDescribeName,
        std::string(ORVANTO_LIBEXEC_DIR) + "/" + kDescribeName,
    };
    for (const std::string& c : candidates)
      if (!c.empty() && IsProgram(c)) {
        choice.program = c;
        break;
      }
  }
  return choice.program;
}

void UseDescribeProgram(const std::string& path) { Choice() = DescribeChoice{path, true}; }

pid_t StartReaderProcess(int archive_fd, int answer_fd, const std::vector<std::string>& job) {
  const std::string& program = DescribeProgram();
  if (program.empty()) {
    errno = ENOENT;
    return -1;
  }
  ChildSetup setup;
  setup.program = program;
  setup.argv = {kDescribeName};
  setup.argv.insert(setup.argv.end(), job.begin(), job.end());
  // A clean environment; a sanitizer build passes its runtime's options on,
  // so that the reader's reports go where the program's go.
  setup.environment.emplace();
  if (kBuiltWithSanitizer)
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = getenv(name)) setup.environment->push_back(std::string(name) + "=" + value);
  // The archive as standard input, the pipe as standard output, nothing
  // else open; a group of its own for the tools it starts; no core file,
  // which would land in the host's directory, from its first instruction.
  setup.input = archive_fd;
  setup.output = answer_fd;
  setup.own_group = true;
  setup.limits = {{RLIMIT_CORE, 0, 0}};
  const StartedChild started = StartChild(setup);
  if (started.error) errno = started.error.value;
  return started.pid;
}

ReaderAnswer RunReaderJob(const std::string& host_path, const std::vector<std::string>& job,
                          Clock::time_point deadline, std::size_t max_answer) {
  ReaderAnswer answer;
  int archive = -1;
  if (!host_path.empty()) {
    archive = file_ops::OpenAreaFile(host_path.c_str(), O_RDONLY | O_NOCTTY);
    if (archive < 0) {
      answer.run = ReaderRun::kNotOpened;
      answer.error = errno;
      return answer;
    }
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    if (archive >= 0) file_ops::Close(archive);
    return answer;
  }
  pid_t child = StartReaderProcess(archive, pipe_fds[1], job);
  if (archive >= 0) file_ops::Close(archive);
  close(pipe_fds[1]);
  if (child < 0) {
    close(pipe_fds[0]);
    return answer;
  }

  std::string message;
  const PipeEnd end = ReadPipeUntil(pipe_fds[0], deadline, max_answer + 4, true, message);
  const bool complete = end == PipeEnd::kClosed;  // the reader has closed its end
  const bool in_time = end != PipeEnd::kTimedOut;
  close(pipe_fds[0]);
  if (!complete) {
    // The reader, and the tools it may have started in its group.
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
  }
  int status = 0;
  ReapChild(child, status);
  // A reader that crashed may have left a tool it started behind.
  if (complete && !WIFEXITED(status)) kill(-child, SIGKILL);
  if (!in_time) answer.run = ReaderRun::kTimedOut;
  else if (complete && WIFEXITED(status) && WEXITSTATUS(status) == 0 && FramedBody(message, answer.body))
    answer.run = ReaderRun::kAnswered;
  return answer;
}

std::string FramedMessage(const std::string& body) {
  uint32_t length = static_cast<uint32_t>(body.size());
  return std::string(reinterpret_cast<const char*>(&length), sizeof length) + body;
}

bool FramedBody(const std::string& message, std::string& body) {
  uint32_t length = 0;
  if (message.size() < sizeof length) return false;
  std::memcpy(&length, message.data(), sizeof length);
  if (message.size() != sizeof length + length) return false;
  body = message.substr(sizeof length);
  return true;
}

std::string ArchiveReadersText() {
  if (DescribeProgram().empty()) return std::string();
  ReaderAnswer answer = RunReaderJob("", {"--readers"}, Clock::now() + std::chrono::seconds(2), 4096);
  return answer.run == ReaderRun::kAnswered ? answer.body : std::string();
}

bool SendFrame(int socket_fd, const std::string& body, int fd) {
  const std::string message = FramedMessage(body);
  std::size_t done = 0;
  while (done < message.size()) {
    struct iovec part = {const_cast<char*>(message.data() + done), message.size() - done};
    struct msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (done == 0 && fd >= 0) {
      header.msg_control = control;
      header.msg_controllen = sizeof control;
      struct cmsghdr* c = CMSG_FIRSTHDR(&header);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n = sendmsg(socket_fd, &header, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveFrame(int socket_fd, std::string& body, std::size_t max_body, Clock::time_point deadline,
                  int* fd) {
  if (fd) *fd = -1;
  body.clear();
  std::string message;
  std::size_t want = sizeof(uint32_t);
  bool have_length = false;
  while (message.size() < want) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) return false;
    struct pollfd p = {socket_fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    char block[16384];
    std::size_t room = std::min(sizeof block, want - message.size());
    struct iovec part = {block, room};
    struct msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t n = recvmsg(socket_fd, &header, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (struct cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
        int received = -1;
        std::memcpy(&received, CMSG_DATA(c), sizeof received);
        if (fd && *fd < 0) *fd = received;
        else close(received);
      }
    message.append(block, static_cast<std::size_t>(n));
    if (!have_length && message.size() >= sizeof(uint32_t)) {
      uint32_t length = 0;
      std::memcpy(&length, message.data(), sizeof length);
      if (length > max_body) break;
      want = sizeof length + length;
      have_length = true;
    }
  }
  if (have_length && message.size() == want) {
    body = message.substr(sizeof(uint32_t));
    return true;
  }
  if (fd && *fd >= 0) {
    close(*fd);
    *fd = -1;
  }
  return false;
}

bool ReaderSession::Start() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  std::vector<std::string> job = job_;
  job.push_back(std::to_string(getpid()));
  // The socket is the reader's standard input and output both.
  pid_t child = StartReaderProcess(pair[1], pair[1], job);
  close(pair[1]);
  if (child < 0) {
    close(pair[0]);
    return false;
  }
  child_ = child;
  socket_ = pair[0];
  owner_ = getpid();
  program_ = DescribeProgram();
  return true;
}

void ReaderSession::Stop() {
  if (child_ < 0 || owner_ != getpid()) {
    child_ = -1;
    socket_ = -1;
    return;
  }
  // Closing its socket ends it; one that does not end at once is killed
  // with all it started.
  close(socket_);
  socket_ = -1;
  kill(-child_, SIGKILL);
  kill(child_, SIGKILL);
  int status = 0;
  ReapChild(child_, status);
  child_ = -1;
}

ReaderAnswer ReaderSession::Ask(const std::string& host_path, const std::string& request,
                                Clock::time_point deadline, std::size_t max_answer) {
  ReaderAnswer answer;
  int archive = file_ops::OpenAreaFile(host_path.c_str(), O_RDONLY | O_NOCTTY);
  if (archive < 0) {
    answer.run = ReaderRun::kNotOpened;
    answer.error = errno;
    return answer;
  }
  if (child_ >= 0 && (owner_ != getpid() || program_ != DescribeProgram())) Stop();
  if (child_ < 0 && !Start()) {
    file_ops::Close(archive);
    return answer;
  }
  bool sent = SendFrame(socket_, request, archive);
  file_ops::Close(archive);
  std::string body;
  if (sent && ReceiveFrame(socket_, body, max_answer + 1, deadline) && !body.empty() &&
      (body[0] == kSessionGoesOn || body[0] == kSessionEnds)) {
    if (body[0] == kSessionEnds) Stop();
    answer.run = ReaderRun::kAnswered;
    answer.body = body.substr(1);
    return answer;
  }
  answer.run = Clock::now() > deadline ? ReaderRun::kTimedOut : ReaderRun::kFailed;
  Stop();
  return answer;
}
