// Fuzz target for the archive reader's own work on a hostile upload: the
// description search and the archive test over libarchive (in this
// process, with The Unarchiver's tools left out), and the readers of what
// lsar prints. The input is the archive; the same bytes go to the lsar
// readers, which must never trust them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "describe/archive_search.h"
#include "describe/lsar_output.h"
#include "describe/read_through.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

int ArchiveFile() {
  static int fd = memfd_create("archive", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ArchiveFile();
  Check(fd >= 0, "memfd");
  Check(ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size), "write");

  ArchiveSearchLimits search;
  search.max_milliseconds = 1000;
  search.outside_readers = false;
  std::vector<std::string> lines;
  if (SearchOpenArchiveFile(fd, lines, search)) {
    Check(!lines.empty(), "a description has lines");
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
      bytes += line.size();
      for (char c : line) Check(c == ' ' || static_cast<unsigned char>(c) >= 32, "no control bytes");
    }
    Check(bytes <= search.max_description_bytes, "within the byte limit");
    Check(!lines.back().empty() && lines.back().back() != ' ', "trimmed");
  }

  ArchiveTestLimits test;
  test.max_unpacked = 16u << 20;
  test.max_milliseconds = 1000;
  ArchiveTestResult result = TestOpenArchiveFile(fd, test, false);
  if (!result.tested) Check(!result.why.empty(), "an untested archive says why");
  ArchiveTestResult back;
  Check(ParseTestMessage(TestMessage(result), back), "the answer reads back");
  Check(back.tested == result.tested && back.findings.size() == result.findings.size(), "whole");

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<LsarEntry> entries;
  ParseLsarListing(text, entries);
  for (const ArchiveFinding& f : ParseLsarTest(text, size > 0 ? data[0] % 3 : 0))
    Check(f.kind == kDamagedArchive || f.kind == kEncrypted || f.kind == kNotAnArchive, "kinds");
  return 0;
}
