// orvanto-describe: the archive reader of ORVANTO, a program of its own so
// that a hostile upload can neither hold up nor end the program that
// catalogues it, and so that it links the distribution's libarchive.
//
//   orvanto-describe MAX_BYTES MAX_MILLISECONDS PARENT_PID
//
// The archive is standard input (a regular file); the answer goes to
// standard output as DescriptionMessage frames it. The program that starts
// it gives it nothing else: no other descriptors, no environment.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "describe/archive_search.h"
#include "platform/files/archive_description.h"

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

}  // namespace

int main(int argc, char** argv) {
  long long max_bytes = 0, max_ms = 0, parent = 0;
  if (argc != 4 || !Number(argv[1], max_bytes) || !Number(argv[2], max_ms) ||
      !Number(argv[3], parent)) {
    static const char usage[] =
        "usage: orvanto-describe MAX_BYTES MAX_MILLISECONDS PARENT_PID < ARCHIVE\n"
        "(started by orvanto; not meant to be run by hand)\n";
    if (write(2, usage, sizeof usage - 1) < 0) return 2;
    return 2;
  }
  // The search ends with the program that asked for it, even one that is
  // killed; one whose program has gone before it could ask never starts.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(parent)) return 1;
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  LimitSearchMemory();
  std::set_new_handler(nullptr);

  ArchiveSearchLimits limits;
  limits.max_description_bytes = static_cast<std::size_t>(max_bytes);
  limits.max_milliseconds = static_cast<long>(max_ms);
  std::vector<std::string> lines;
  bool found = false;
  try {
    found = SearchOpenArchiveFile(0, lines, limits);
  } catch (...) {
    found = false;
  }
  return WriteAll(1, DescriptionMessage(found, lines)) ? 0 : 1;
}
