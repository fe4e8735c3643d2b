// Starting the archive reader program (orvanto-describe) on one archive and
// taking its answer: the program to start, the clean start (the archive as
// standard input, the answer pipe, nothing else, no environment), the
// deadline, and the frame every answer comes in.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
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
// starts ends with it. The child's pid, or -1 with errno set. The reader
// ends when the calling process does.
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
