// Starting the archive reader program (orvanto-describe) on one archive and
// taking its answer: the program to start, the clean start (the archive as
// standard input, the answer pipe, nothing else, no environment), the
// deadline, and the frame every answer comes in.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The archive reader the program starts: orvanto-describe beside the
// running program, else under ../libexec/orvanto/ from it, else under the
// libexec folder of the prefix it was built for; "" when none is there.
const std::string& DescribeProgram();
// Makes path the archive reader (a test's, or one from outside the build).
void UseDescribeProgram(const std::string& path);

// Starts the archive reader with the job's arguments (argv[1] on), the
// open archive (or -1: /dev/null) as its standard input and answer_fd as
// its standard output, in a process group of its own so that whatever it
// starts ends with it, and without a core file from its first instruction.
// The child's pid, or -1 with errno set. The reader ends when the calling
// process does.
pid_t StartReaderProcess(int archive_fd, int answer_fd, const std::vector<std::string>& job);

// How one job of the reader went.
enum class ReaderRun {
  kAnswered,   // it answered in its frame and ended well; `body` holds the answer
  kNotOpened,  // the archive could not be opened as an area's file (errno kept in `error`)
  kTimedOut,   // no whole answer before the deadline: it was killed
  kFailed,     // missing, would not start, crashed, or answered out of frame
};
struct ReaderAnswer {
  ReaderRun run = ReaderRun::kFailed;
  int error = 0;
  std::string body;
};

// Opens host_path as an area's file (a regular file, reached through no
// link another user planted, never in a way that waits; "" runs the job
// with no archive), runs the job on it and reads its answer, at most
// max_answer bytes, until `deadline`, when the reader and all it started
// are killed.
ReaderAnswer RunReaderJob(const std::string& host_path, const std::vector<std::string>& job,
                          std::chrono::steady_clock::time_point deadline, std::size_t max_answer);

// Every answer's frame: the length of the body (four bytes, host order),
// then the body.
std::string FramedMessage(const std::string& body);
// The body of a whole frame; false when the message is not exactly one.
bool FramedBody(const std::string& message, std::string& body);

// What the archive reader reads with, as it says itself ("libarchive
// 3.6.2, lsar and unar (...)"); "" when there is none or it does not say.
std::string ArchiveReadersText();

// One archive reader kept for many archives of a run (the test of every
// archive of a board, the descriptions of a catalogue run), so that its
// start is paid once: each request goes over a socket (its only channel,
// as its standard input and output) with the archive's descriptor, and it
// answers each in its frame. A reader that misses a deadline, ends,
// answers out of frame or is told its answer is out of form (Discard) is
// killed with all it started, and the next request starts a new one; so is
// one that says it is done (below).
class ReaderSession {
 public:
  // job: the reader's arguments after argv[0] (the program's pid is added).
  explicit ReaderSession(std::vector<std::string> job) : job_(std::move(job)) {}
  ~ReaderSession() { Stop(); }
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  // As RunReaderJob, with `request` sent beside the archive.
  ReaderAnswer Ask(const std::string& host_path, const std::string& request,
                   std::chrono::steady_clock::time_point deadline, std::size_t max_answer);
  // Ends the reader whose last answer the caller could not read.
  void Discard() { Stop(); }

 private:
  bool Start();
  void Stop();

  std::vector<std::string> job_;
  pid_t child_ = -1;
  pid_t owner_ = -1;  // the process that started it (a fork's child starts its own)
  std::string program_;
  int socket_ = -1;
};

// A session's answer: one of these, then the job's answer. A reader that
// would start the next archive with less room than a new one ends after
// its answer, and says so.
inline constexpr char kSessionGoesOn = '+';
inline constexpr char kSessionEnds = '.';

// Sends one frame on the socket, with fd (or -1) beside it; false on failure.
bool SendFrame(int socket_fd, const std::string& body, int fd);
// Reads one frame from the socket until the deadline: false on its end, a failure, a frame longer than max_body or the time.
// A descriptor sent beside it goes to *fd (else -1), when fd is given.
bool ReceiveFrame(int socket_fd, std::string& body, std::size_t max_body,
                  std::chrono::steady_clock::time_point deadline, int* fd = nullptr);
