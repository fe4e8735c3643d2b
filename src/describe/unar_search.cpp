#include "describe/unar_search.h"

#include <string_view>

#include "describe/description_entry.h"
#include "describe/lsar_output.h"
#include "describe/outside_readers.h"

namespace {

// The most a listing may take: a few hundred bytes an entry, for archives
// of tens of thousands of entries.
constexpr std::size_t kMaxListing = 32u << 20;
// What lsar -t may print: a line an entry.
constexpr std::size_t kMaxVerdicts = 16u << 20;

// The archive's entries as lsar lists them; false when it does not.
bool ListEntries(const OutsideTools& tools, int fd, ReaderClock::time_point deadline,
                 std::vector<LsarEntry>& entries) {
  ToolRun run = RunTool(tools.lsar, {"-ja", "-nr", "/dev/stdin"}, fd, deadline, kMaxListing, false);
  return run.status == 0 && ParseLsarListing(run.output, entries);
}

// The entry's bytes through unar, at most limit of them; false when it is
// longer, or unar fails (a checksum error, a password, the time).
bool EntryBytes(const OutsideTools& tools, int fd, const LsarEntry& entry, std::size_t limit,
                ReaderClock::time_point deadline, std::string& bytes) {
  if (entry.encrypted || entry.size > limit || entry.index < 0) return false;
  ToolRun run = RunTool(tools.unar, {"-q", "-o", "-", "-nr", "-i", "/dev/stdin", std::to_string(entry.index)},
                        fd, deadline, limit, false);
  if (run.status != 0 || run.overflowed) return false;
  bytes = std::move(run.output);
  return true;
}

}  // namespace

bool SearchWithUnar(int fd, std::vector<std::string>& lines, const ArchiveSearchLimits& limits,
                    ReaderClock::time_point deadline) {
  lines.clear();
  const OutsideTools& tools = FindOutsideTools();
  std::vector<LsarEntry> entries;
  if (!tools.found() || !ListEntries(tools, fd, deadline, entries)) return false;
  const LsarEntry *diz = nullptr, *sdi = nullptr;
  for (const LsarEntry& entry : entries) {
    if (entry.directory || entry.link) continue;
    DescriptionKind kind = DescriptionKindOf(std::string_view(entry.name));
    if (kind == kFileIdDiz && !diz) diz = &entry;
    if (kind == kDescSdi && !sdi) sdi = &entry;
  }
  std::string bytes;
  // As with libarchive: a FILE_ID.DIZ that cannot be read is no
  // description at all; one with no text leaves the word to DESC.SDI.
  if (diz) {
    if (!EntryBytes(tools, fd, *diz, limits.max_description_bytes, deadline, bytes)) return false;
    lines = DescriptionTextLines(bytes);
  }
  if (lines.empty() && sdi && EntryBytes(tools, fd, *sdi, limits.max_description_bytes, deadline, bytes))
    lines = DescriptionTextLines(bytes);
  if (ReaderClock::now() > deadline) lines.clear();
  return !lines.empty();
}

ArchiveTestResult TestWithLsar(int fd, const ArchiveTestLimits& limits, ReaderClock::time_point deadline) {
  ArchiveTestResult result;
  const OutsideTools& tools = FindOutsideTools();
  if (tools.lsar.empty()) {
    result.why = kNoOutsideReaders;
    return result;
  }
  result.tested = true;
  std::vector<LsarEntry> entries;
  if (ListEntries(tools, fd, deadline, entries)) {
    uint64_t total = 0;
    for (const LsarEntry& entry : entries) {
      total += entry.size;
      if (total > limits.max_unpacked || total < entry.size) {
        result.findings.push_back({kDamagedArchive, entry.name, "unpacks past the limit"});
        return result;
      }
    }
  }
  ToolRun run = RunTool(tools.lsar, {"-t", "-nr", "/dev/stdin"}, fd, deadline, kMaxVerdicts, true);
  if (!run.in_time) {
    result.findings.push_back({kDamagedArchive, "", TimeLimitDetail(limits.max_milliseconds)});
    return result;
  }
  if (!run.started) {
    result.tested = false;
    result.why = "lsar cannot be started";
    return result;
  }
  result.findings = ParseLsarTest(run.output, run.overflowed ? 1 : run.status);
  return result;
}
