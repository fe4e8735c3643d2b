#include "services/archive_description.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kCtrlZ = 26;

// The reader of a run watches its own clock; the program waits this much
// longer before it kills a reader that did not, so that a search that gave
// up in time leaves the reader to the next archive.
constexpr long kGraceMilliseconds = 250;

DescriptionRun* g_run = nullptr;  // the innermost run, if any

}  // namespace

std::vector<std::string> DescriptionTextLines(std::string_view bytes) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == kCtrlZ) break;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else if (static_cast<unsigned char>(c) < 32) {
      lines.back() += ' ';
    } else {
      lines.back() += c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string DescriptionMessage(bool found, const std::vector<std::string>& lines) {
  std::string body = found ? "1" : "0";
  for (std::size_t i = 0; found && i < lines.size(); ++i) {
    if (i > 0) body += '\n';
    body += lines[i];
  }
  return FramedMessage(body);
}

namespace {

bool ParseDescriptionBody(const std::string& body, std::vector<std::string>& lines) {
  if (body.empty() || body[0] != '1') return false;
  lines.assign(1, std::string());
  for (std::size_t i = 1; i < body.size(); ++i) {
    if (body[i] == '\n') lines.emplace_back();
    else lines.back() += body[i];
  }
  return true;
}

// The job of a description search: the byte limit, the time limit and
// the program that asks, for the reader to end with it.
std::vector<std::string> DescribeJob(const ArchiveSearchLimits& limits) {
  return {std::to_string(limits.max_description_bytes),
          std::to_string(std::max(0L, limits.max_milliseconds)), std::to_string(getpid())};
}

}  // namespace

bool ParseDescriptionMessage(const std::string& message, std::vector<std::string>& lines) {
  std::string body;
  return FramedBody(message, body) && ParseDescriptionBody(body, lines);
}

pid_t StartDescribeProcess(int archive_fd, int answer_fd, const ArchiveSearchLimits& limits) {
  return StartReaderProcess(archive_fd, answer_fd, DescribeJob(limits));
}

bool ReadArchiveDescription(const std::string& host_path, std::vector<std::string>& lines) {
  return ReadArchiveDescription(host_path, lines, ArchiveSearchLimits());
}

namespace {

// The longest answer: every byte of the description a line of its own.
std::size_t MostAnswered(const ArchiveSearchLimits& limits) { return 2 * limits.max_description_bytes + 16; }

}  // namespace

DescriptionRun::DescriptionRun() : session_({"--describe-session"}), outer_(g_run) { g_run = this; }

DescriptionRun::~DescriptionRun() { g_run = outer_; }

bool DescriptionRun::Read(const std::string& host_path, std::vector<std::string>& lines,
                          const ArchiveSearchLimits& limits) {
  lines.clear();
  const long ms = std::max(0L, limits.max_milliseconds);
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(ms + kGraceMilliseconds);
  const std::string request = std::to_string(limits.max_description_bytes) + " " + std::to_string(ms);
  ReaderAnswer answer = session_.Ask(host_path, request, deadline, MostAnswered(limits));
  if (answer.run != ReaderRun::kAnswered) return false;
  if (answer.body == "0") return false;
  if (ParseDescriptionBody(answer.body, lines)) return true;
  // Neither answer: the reader is not to be trusted with the next archive.
  session_.Discard();
  return false;
}

bool ReadArchiveDescription(const std::string& host_path, std::vector<std::string>& lines,
                            const ArchiveSearchLimits& limits) {
  if (g_run) return g_run->Read(host_path, lines, limits);
  lines.clear();
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.max_milliseconds);
  ReaderAnswer answer = RunReaderJob(host_path, DescribeJob(limits), deadline, MostAnswered(limits));
  return answer.run == ReaderRun::kAnswered && ParseDescriptionBody(answer.body, lines);
}
