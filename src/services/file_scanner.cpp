#include "services/file_scanner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/dos/dos_path.h"
#include "platform/process/pipe_reading.h"
#include "platform/process/spawn.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPathMark = "%f";
// Of what the command prints only this much is kept; the rest is read
// and dropped, so that it never waits on a full pipe.
constexpr std::size_t kKeptOutput = 64 * 1024;

std::string WithPath(std::string word, const std::string& path) {
  for (std::size_t at = word.find(kPathMark); at != std::string::npos;
       at = word.find(kPathMark, at + path.size()))
    word.replace(at, kPathMark.size(), path);
  return word;
}

// The first line of the output that holds more than blanks.
std::string FirstLine(std::string_view output) {
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) return std::string(line);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return std::string();
}

}  // namespace

bool SplitScanCommand(std::string_view text, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
      else word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote) {
    error = std::string("the quote ") + quote + " is not closed";
    return false;
  }
  if (in_word) words.push_back(word);
  if (words.empty() || words[0].empty()) {
    error = "no command";
    return false;
  }
  bool marked = false;
  for (std::size_t i = 1; i < words.size(); ++i)
    marked = marked || words[i].find(kPathMark) != std::string::npos;
  if (!marked) {
    error = "no %f where the file's path goes";
    return false;
  }
  return true;
}

ScanOutcome ScanFile(const std::vector<std::string>& words, const std::string& host_path,
                     long timeout_ms) {
  ScanOutcome outcome;
  // Always from the root: a relative path (a drive mapped to "-rf", say)
  // could begin with '-' and be taken for one of the scanner's options.
  const std::string path = AbsoluteHostPath(host_path);
  if (path.empty() || path[0] != '/') {
    outcome.detail = "cannot be started: the current directory has no name";
    return outcome;
  }
  ChildSetup setup;
  setup.program = words[0];
  setup.search_path = true;
  for (const std::string& w : words) setup.argv.push_back(setup.argv.empty() ? w : WithPath(w, path));

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    outcome.detail = std::string("cannot be started: ") + std::strerror(errno);
    return outcome;
  }
  // Its output and errors both to the pipe; a group of its own, so that a
  // time-out ends whatever it started too.
  setup.output = setup.errors = out[1];
  setup.own_group = true;
  const StartedChild started = StartChild(setup);
  close(out[1]);
  if (started.error) {
    close(out[0]);
    outcome.kind = ScanOutcome::kNotStarted;
    outcome.detail = std::string("cannot be started: ") + std::strerror(started.error.value);
    return outcome;
  }
  const pid_t child = started.pid;

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0L, timeout_ms));
  std::string output;
  // The first kKeptOutput bytes are kept; the rest is read and dropped
  // until the command itself ends: a process it left behind holding its
  // output does not make the answer wait.
  const PipeEnd end = ReadPipeUntilExit(out[0], child, deadline, kKeptOutput, false, output);
  const bool in_time = end != PipeEnd::kTimedOut;
  close(out[0]);
  // What it started and left in its group ends with it, and at its time
  // it ends too; the group's id is still its own, as it is not reaped yet.
  // A process that left the group (setsid) is beyond reach.
  kill(-child, SIGKILL);
  if (end != PipeEnd::kExited) kill(child, SIGKILL);
  int status = 0;
  const bool reaped = ReapChild(child, status);
  const std::string first = FirstLine(output);
  if (!in_time) {
    long seconds = (timeout_ms + 999) / 1000;
    outcome.detail = "no answer within " + std::to_string(seconds) + " s";
  } else if (!reaped || !WIFEXITED(status)) {
    outcome.detail = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                         : std::string("ended abnormally");
  } else if (WEXITSTATUS(status) == 0) {
    outcome.kind = ScanOutcome::kClean;
  } else if (WEXITSTATUS(status) == 1) {
    outcome.kind = ScanOutcome::kFound;
    outcome.detail = first.empty() ? "(nothing printed)" : first;
  } else {
    outcome.detail = "exit " + std::to_string(WEXITSTATUS(status)) + (first.empty() ? "" : ": " + first);
  }
  return outcome;
}
