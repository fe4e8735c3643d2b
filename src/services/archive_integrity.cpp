#include "services/archive_integrity.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/seam/file_ops.h"
#include "services/reader_process.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kMostUnpacked = 4096 * kMiB;
// The reader watches its own clock; the program waits this much longer
// before it kills a reader that did not.
constexpr long kGraceMilliseconds = 2000;
// No finding's text is longer than this in an answer.
constexpr std::size_t kMaxAnswer = 1 << 20;

// A field of a finding in the answer: tabs and line ends would break it,
// and a name or a message is never longer than this.
constexpr std::size_t kMaxField = 1024;
constexpr std::size_t kMaxFindings = 16;
std::string Field(std::string text) {
  if (text.size() > kMaxField) text.resize(kMaxField);
  std::replace(text.begin(), text.end(), '\t', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

uint64_t UnpackCapFor(uint64_t archive_size) {
  if (archive_size >= kMostUnpacked / 200) return kMostUnpacked;
  return std::min(kMostUnpacked, 100 * kMiB + 200 * archive_size);
}

std::string TimeLimitDetail(long max_milliseconds) {
  long seconds = (max_milliseconds + 999) / 1000;
  return "not read through within the time limit (" + std::to_string(seconds) + " s)";
}

std::string TestMessage(const ArchiveTestResult& result) {
  std::string body = result.tested ? "T" : "U" + Field(result.why);
  for (std::size_t i = 0; i < result.findings.size() && i < kMaxFindings; ++i) {
    const ArchiveFinding& f = result.findings[i];
    body += "\n" + Field(f.kind) + "\t" + Field(f.entry) + "\t" + Field(f.detail);
  }
  return FramedMessage(body);
}

namespace {

bool ParseTestBody(const std::string& body, ArchiveTestResult& result) {
  result = ArchiveTestResult();
  if (body.empty() || (body[0] != 'T' && body[0] != 'U')) return false;
  result.tested = body[0] == 'T';
  std::size_t end = body.find('\n');
  if (!result.tested) result.why = body.substr(1, end == std::string::npos ? end : end - 1);
  while (end != std::string::npos) {
    std::size_t start = end + 1;
    end = body.find('\n', start);
    std::string line = body.substr(start, end == std::string::npos ? end : end - start);
    std::size_t tab1 = line.find('\t');
    std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) return false;
    ArchiveFinding f{line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)};
    if (f.kind != kDamagedArchive && f.kind != kEncrypted && f.kind != kNotAnArchive) return false;
    result.findings.push_back(std::move(f));
  }
  return true;
}

}  // namespace

bool ParseTestMessage(const std::string& message, ArchiveTestResult& result) {
  std::string body;
  return FramedBody(message, body) && ParseTestBody(body, result);
}

ArchiveTestResult TestArchive(const std::string& host_path, const ArchiveTestLimits& limits) {
  using Clock = std::chrono::steady_clock;
  const long ms = std::max(0L, limits.max_milliseconds);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms + kGraceMilliseconds);
  // One reader for every archive of the run: its start, which links
  // libarchive and all it needs, would otherwise cost more than most tests.
  static ReaderSession session({"--test-session"});
  ReaderAnswer answer = session.Ask(
      host_path, std::to_string(limits.max_unpacked) + " " + std::to_string(ms), deadline, kMaxAnswer);
  ArchiveTestResult result;
  switch (answer.run) {
    case ReaderRun::kAnswered:
      if (ParseTestBody(answer.body, result)) return result;
      session.Discard();
      result = ArchiveTestResult();
      result.why = "the archive reader answered out of form";
      return result;
    case ReaderRun::kNotOpened:
      if (answer.error == file_ops::kNotRegularErrno) {
        result.tested = true;
        result.findings.push_back({kNotAnArchive, "", "not a regular file"});
      } else {
        result.why = "cannot be opened";
      }
      return result;
    case ReaderRun::kTimedOut:
      result.tested = true;
      result.findings.push_back({kDamagedArchive, "", TimeLimitDetail(ms)});
      return result;
    case ReaderRun::kFailed:
      break;
  }
  result.why = DescribeProgram().empty() ? "no archive reader (orvanto-describe) was found"
                                         : "the archive reader failed";
  return result;
}
