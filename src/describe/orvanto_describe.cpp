// orvanto-describe: the archive reader of ORVANTO, a program of its own so
// that a hostile upload can neither hold up nor end the program that
// catalogues or tests it, and so that it links the distribution's
// libarchive. Its jobs:
//
//   orvanto-describe MAX_BYTES MAX_MILLISECONDS PARENT_PID          the description
//   orvanto-describe --test MAX_UNPACKED MAX_MILLISECONDS PARENT_PID  the archive's test
//   orvanto-describe --test-session PARENT_PID                       tests, one a request
//   orvanto-describe --describe-session PARENT_PID                   descriptions, one a request
//   orvanto-describe --readers                                      which readers it has
//
// The archive is standard input (a regular file); the answer goes to
// standard output in its frame (reader_process.h). A session reads its
// requests (a test's "MAX_UNPACKED MAX_MILLISECONDS", a description's
// "MAX_BYTES MAX_MILLISECONDS", each framed, the archive's descriptor
// beside it) from its standard input, a socket, and answers each on it
// as a session answers, until the socket's end or until what it holds
// would cut the next archive's room. The program that starts it gives it
// nothing else: no other descriptors, no environment.
#include <archive.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "describe/archive_search.h"
#include "describe/outside_readers.h"
#include "describe/read_through.h"
#include "describe/reader_limits.h"
#include "services/archive_description.h"
#include "services/archive_formats.h"
#include "services/archive_integrity.h"
#include "services/reader_process.h"

namespace {

bool Number(const char* text, long long& value) {
  std::string_view s(text);
  auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value);
  return err == std::errc() && end == s.data() + s.size() && value >= 0;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int Usage() {
  static const char usage[] =
      "usage: orvanto-describe MAX_BYTES MAX_MILLISECONDS PARENT_PID < ARCHIVE\n"
      "       orvanto-describe --test MAX_UNPACKED MAX_MILLISECONDS PARENT_PID < ARCHIVE\n"
      "       orvanto-describe --test-session PARENT_PID\n"
      "       orvanto-describe --describe-session PARENT_PID\n"
      "       orvanto-describe --readers\n"
      "(started by orvanto; not meant to be run by hand)\n";
  if (write(2, usage, sizeof usage - 1) < 0) return 2;
  return 2;
}

// The job ends with the program that asked for it, even one that is
// killed; one whose program has gone before it could ask never starts. The
// tools it starts get no more processor time than the job has. A session
// sets its memory bound itself (SessionLimits).
bool Confine(long long parent, long long max_ms, bool bound_memory = true) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(parent)) return false;
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (max_ms > 0) {
    rlim_t seconds = static_cast<rlim_t>(max_ms / 1000 + 2);
    struct rlimit cpu = {seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
  }
  if (bound_memory) LimitSearchMemory();
  std::set_new_handler(nullptr);
  return true;
}

ArchiveTestResult Tested(int archive, const ArchiveTestLimits& limits) {
  try {
    return TestOpenArchiveFile(archive, limits);
  } catch (...) {
    ArchiveTestResult result;
    result.tested = true;
    result.findings.push_back({kDamagedArchive, "", "the reader ran out of memory"});
    return result;
  }
}

// "libarchive 3.6.2, lsar and unar (/usr/bin/lsar, /usr/bin/unar)"
std::string ReadersText() {
  std::string text = archive_version_string();
  const OutsideTools& tools = FindOutsideTools();
  if (tools.found())
    text += ", lsar and unar (" + tools.lsar + ", " + tools.unar + ")";
  else
    text += "; no lsar and unar: " + UnarchiverFormatsText() + " are not read";
  return text;
}

// The description of the archive as the reader sends it, its frame left off.
std::string Described(int archive, long long max_bytes, long long max_ms) {
  ArchiveSearchLimits limits;
  limits.max_description_bytes = static_cast<std::size_t>(max_bytes);
  limits.max_milliseconds = static_cast<long>(max_ms);
  std::vector<std::string> lines;
  bool found = false;
  try {
    found = SearchOpenArchiveFile(archive, lines, limits);
  } catch (...) {
    found = false;
  }
  return DescriptionMessage(found, lines);
}

std::string TestedMessage(int archive, long long max_unpacked, long long max_ms) {
  ArchiveTestLimits limits;
  limits.max_unpacked = static_cast<uint64_t>(max_unpacked);
  limits.max_milliseconds = static_cast<long>(max_ms);
  return TestMessage(Tested(archive, limits));
}

// The jobs of a session, one a request, until the socket ends. Each
// archive's time starts with its request, and it gets the room and the
// processor time that a reader started for it alone would have; a reader
// left holding more than that ends after its answer, and says so in it.
int Session(long long parent, std::string (*job)(int archive, long long limit, long long max_ms)) {
  if (!Confine(parent, 0, false)) return 1;
  SessionLimits limits;
  limits.Start();
  for (;;) {
    std::string request;
    int archive = -1;
    const auto forever = ReaderClock::now() + std::chrono::hours(24 * 365);
    if (!ReceiveFrame(0, request, 64, forever, &archive)) return 0;
    long long limit = 0, max_ms = 0;
    const std::size_t blank = request.find(' ');
    if (archive < 0 || blank == std::string::npos || !Number(request.substr(0, blank).c_str(), limit) ||
        !Number(request.substr(blank + 1).c_str(), max_ms))
      return 1;
    limits.Begin(max_ms);
    std::string body;
    const bool framed = FramedBody(job(archive, limit, max_ms), body);
    close(archive);
    const bool spent = limits.Spent();
    if (!framed || !SendFrame(0, (spent ? kSessionEnds : kSessionGoesOn) + body, -1)) return 1;
    if (spent) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--readers") == 0)
    return WriteAll(1, FramedMessage(ReadersText())) ? 0 : 1;
  long long session_parent = 0;
  if (argc == 3 && Number(argv[2], session_parent)) {
    if (std::strcmp(argv[1], "--test-session") == 0) return Session(session_parent, TestedMessage);
    if (std::strcmp(argv[1], "--describe-session") == 0) return Session(session_parent, Described);
  }
  const bool test = argc == 5 && std::strcmp(argv[1], "--test") == 0;
  char** job = argv + (test ? 2 : 1);
  long long limit = 0, max_ms = 0, parent = 0;
  if ((argc != 4 && !test) || !Number(job[0], limit) || !Number(job[1], max_ms) ||
      !Number(job[2], parent))
    return Usage();
  if (!Confine(parent, max_ms)) return 1;

  return WriteAll(1, test ? TestedMessage(0, limit, max_ms) : Described(0, limit, max_ms)) ? 0 : 1;
}
