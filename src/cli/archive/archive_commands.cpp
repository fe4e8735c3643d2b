// --test: every archive in the areas read through whole by the archive
// reader and, with --scan-cmd, every file given to the operator's scanner;
// one finding a line in the check's form ("AREA<TAB>KIND<TAB>NAME<TAB>DETAIL"),
// in area order. What was found of a file is kept between runs, keyed by
// its identity (device, inode, size, modification time), so that a nightly
// run reads only the files that are new or changed.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/archive/archive_help.h"
#include "listing/area_scan.h"
#include "cli/cache_notice.h"
#include "cli/command.h"
#include "cli/findings.h"
#include "cli/options.h"
#include "listing/area_batch.h"
#include "cli/progress_line.h"
#include "platform/cp437.h"
#include "services/archive_formats.h"
#include "services/archive_integrity.h"
#include "platform/dos/dos_name.h"
#include "platform/seam/file_ops.h"
#include "services/file_scanner.h"
#include "services/result_cache.h"
#include "platform/visible_text.h"
#include "records/area_reach.h"
#include "records/area_table.h"

namespace {

constexpr long kDefaultSeconds = 60;
constexpr long kMostSeconds = 24 * 60 * 60;
// The cache file, beside the content hashes', and the key of an archive's
// test (its form's version). Version 1 took a gzip stream's end and CRC on
// trust and a broken ZIP local header for encryption: what it kept is not
// taken.
constexpr const char kCacheName[] = "file-tests";
constexpr const char kTestKey[] = "archive-test 2";

// Whether the name is that of a format libarchive reads itself: a file so
// named that it does not read is no archive, with or without lsar.
bool IsLibarchiveExtension(std::string_view name) {
  const ArchiveFormat* format = FormatOfName(name);
  return format && format->reader == FormatReader::kLibarchive;
}

// A number of seconds from 1; a mistake in error.
bool Seconds(const std::string& text, const char* option, long& ms, std::string& error) {
  if (text.empty()) {
    ms = kDefaultSeconds * 1000;
    return true;
  }
  long seconds = 0;
  bool digits = text.size() <= 5;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (digits) seconds = std::stol(text);
  if (!digits || seconds < 1 || seconds > kMostSeconds) {
    error = std::string("option '") + option + "' takes a number of seconds from 1 to " +
            std::to_string(kMostSeconds) + ", not '" +
            VisibleText(text, TextOrigin::kHost, LocaleIsUtf8()) + "'";
    return false;
  }
  ms = seconds * 1000;
  return true;
}

std::string Shown(std::string_view host_text) {
  return VisibleText(host_text, TextOrigin::kHost, LocaleIsUtf8());
}

// Whether exec can start the program as it would find it: a name with a
// '/' as it is, any other on PATH (the C library's default path where PATH
// is unset). False, with the reason, when it cannot.
bool Startable(const std::string& program, std::string& why) {
  auto usable = [](const std::string& path, int& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      error = errno;
      return false;
    }
    error = S_ISREG(st.st_mode) ? 0 : EACCES;
    if (error == 0 && access(path.c_str(), X_OK) != 0) error = errno;
    return error == 0;
  };
  int error = 0;
  if (program.find('/') != std::string::npos) {
    if (usable(program, error)) return true;
    why = std::strerror(error);
    return false;
  }
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/bin:/usr/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
    if (usable((dir.empty() ? "." : dir) + "/" + program, error)) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  why = "not found in PATH (" + dirs + ")";
  return false;
}

class TestRun {
 public:
  TestRun(const Options& options, const AreaChoice& choice)
      : options_(options), choice_(choice), cache_(kCacheName, !options.no_cache) {}

  // The exit status; 2 for a mistake in the options.
  int Run();

 private:
  void Report(int area, const FindingKind& kind, std::string_view name, const std::string& detail) {
    progress_.Clear();
    findings_.Report(area, kind, name, detail);
  }
  // A finding the archive reader names by its kind's word.
  void Report(int area, const std::string& kind, std::string_view name, const std::string& detail) {
    const FindingKind* known = FindFindingKind(kind);
    Report(area, known ? *known : finding::kDamagedArchive, name, detail);
  }
  void Untested(int area, std::string_view name, const std::string& why) {
    progress_.Clear();
    std::fprintf(stderr, "orvanto: area %d: %s not tested: %s\n", area, VisibleText(name).c_str(),
                 Shown(why).c_str());
    left_undone_ = true;
  }
  void TestArea(AreaBatch& batch, const BatchArea& area);
  void TestFile(int number, const DosDirEntry& file, const std::string& path, const struct stat& st);
  void ScanFile(int number, const DosDirEntry& file, const std::string& path, const struct stat& st);

  const Options& options_;
  const AreaChoice& choice_;
  ResultCache cache_;
  ProgressLine progress_;
  ArchiveTestLimits limits_;
  long scan_ms_ = 0;
  std::vector<std::string> scanner_;
  std::string scan_key_;
  FindingWriter findings_;
  int without_tools_ = 0;  // archives lsar and unar would have read
  bool left_undone_ = false;
  std::string not_started_;  // why the scanner could not be started, which ends the run
};

int TestRun::Run() {
  std::string error;
  if (!Seconds(options_.test_timeout, "--test-timeout", limits_.max_milliseconds, error) ||
      !Seconds(options_.scan_timeout, "--scan-timeout", scan_ms_, error)) {
  } else if (!options_.scan_cmd.empty() && !SplitScanCommand(options_.scan_cmd, scanner_, error)) {
    error = "option '--scan-cmd': " + error;
  } else if (!options_.scan_timeout.empty() && scanner_.empty()) {
    error = "option '--scan-timeout' goes with --scan-cmd";
  } else if (std::string why; !scanner_.empty() && !Startable(scanner_[0], why)) {
    // Checked before the first file: cron would otherwise mail one
    // scan-error for every file, every night, and never the cause.
    error = "option '--scan-cmd': " + Shown(scanner_[0]) + " cannot be started: " + Shown(why);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "orvanto: %s\n", error.c_str());
    return 2;
  }
  scan_key_ = "scan " + options_.scan_cmd;
  SayCacheRefused(cache_);
  // An area out of reach is named on standard error, as by every command
  // but --check, and leaves the run undone.
  AreaBatch batch(BatchRules(), [this](const AreaSkip& skip) {
    progress_.Clear();
    std::fprintf(stderr, "orvanto: %s\n", SkipText(skip, PathsShown::kVisible).c_str());
    left_undone_ = true;
  });
  // A scanner that cannot be started ends the run.
  batch.Walk(choice_.areas, [&](BatchArea& area) {
    if (not_started_.empty()) TestArea(batch, area);
  });
  progress_.Clear();
  if (!not_started_.empty()) {
    // A scanner that could not start for one file will not for the next.
    std::fflush(stdout);
    std::fprintf(stderr, "orvanto: option '--scan-cmd': %s %s\n", Shown(scanner_[0]).c_str(),
                 Shown(not_started_).c_str());
    return 2;
  }
  if (without_tools_ > 0) {
    std::fprintf(stderr,
                 "orvanto: %d archive%s not tested: lsar and unar (the unar package) are not "
                 "installed\n",
                 without_tools_, without_tools_ == 1 ? "" : "s");
    left_undone_ = true;
  }
  if (!cache_.Save() && !options_.no_cache && !cache_.path().empty())
    std::fprintf(stderr, "orvanto: the results could not be kept in %s\n", Shown(cache_.path()).c_str());
  SayCacheRefused(cache_);
  if (choice_.verbose) findings_.PrintSummary(kTestCommand.name);
  std::fflush(stdout);
  return findings_.found() > 0 || left_undone_ ? 1 : 0;
}

void TestRun::TestArea(AreaBatch& batch, const BatchArea& area) {
  const int number = area.number;
  const DirectoryReach& reach = area.reach;
  const Text& dos_path = AreaTable[static_cast<std::size_t>(area.index)].path;
  // Areas may share a directory: its files are read once. One reached but
  // not read through is never taken for one without archives.
  const std::string dir = reach.host.empty() ? std::string(".") : reach.host;
  int error = 0;
  if (!batch.FirstLookAt(area, &error)) {
    if (error != 0) Report(number, finding::kUnreadable, dos_path.view(), UnreadableDetail(dir, error));
    return;
  }
  DosDirectory view;
  DosScanWants wants;
  wants.area_files_only = wants.not_regular = true;
  if (Errno e = ScanDosDirectory(reach.host, wants, view))
    return Report(number, finding::kUnreadable, dos_path.view(), UnreadableDetail(dir, e.value));
  // Nothing opens these: a FIFO would wait for a writer.
  for (const std::string& name : view.not_regular)
    if (HasArchiveExtension(name)) Report(number, finding::kNotAnArchive, name, "not a regular file");
  const std::string prefix = dir.back() == '/' ? dir : dir + "/";
  int done = 0;
  for (const DosDirEntry& file : view.files) {
    progress_.Show("area " + std::to_string(number) + ", file " + std::to_string(++done) + " of " +
                   std::to_string(view.files.size()));
    const std::string path = prefix + file.host_name;
    struct stat st;
    if (file_ops::Stat(path.c_str(), &st) != 0) {
      // Gone meanwhile, or no longer a file: not this file's test.
      if (errno != ENOENT && errno != ENOTDIR)
        Report(number, finding::kUnreadable, file.name, UnreadableDetail(path, errno));
      continue;
    }
    if (HasArchiveExtension(file.name)) TestFile(number, file, path, st);
    if (!scanner_.empty()) ScanFile(number, file, path, st);
    if (!not_started_.empty()) return;
  }
}

void TestRun::TestFile(int number, const DosDirEntry& file, const std::string& path,
                       const struct stat& st) {
  ArchiveTestResult result;
  const std::string* kept = cache_.Find(st, kTestKey);
  if (!kept || !ParseTestMessage(*kept, result)) {
    ArchiveTestLimits limits = limits_;
    limits.max_unpacked = UnpackCapFor(static_cast<uint64_t>(st.st_size));
    result = TestArchive(path, limits);
    // A run out of time may go through another night: that is not kept.
    bool timed_out = false;
    for (const ArchiveFinding& f : result.findings)
      timed_out = timed_out || f.detail == TimeLimitDetail(limits.max_milliseconds);
    if (result.tested && !timed_out) cache_.Put(st, kTestKey, TestMessage(result));
  }
  if (!result.tested) {
    if (result.why != kNoOutsideReaders) return Untested(number, file.name, result.why);
    if (!IsLibarchiveExtension(file.name)) {
      ++without_tools_;
      return;
    }
    result.tested = true;
    result.findings.push_back({kNotAnArchive, "", "no archive format libarchive reads"});
  }
  for (const ArchiveFinding& f : result.findings)
    Report(number, f.kind.c_str(), file.name, f.entry.empty() ? Shown(f.detail) : Shown(f.entry + ": " + f.detail));
}

void TestRun::ScanFile(int number, const DosDirEntry& file, const std::string& path,
                       const struct stat& st) {
  // Kept: "0" clean, "1" and the line of a finding. A scanner's own
  // failure may pass by the next night: that is not kept.
  if (const std::string* kept = cache_.Find(st, scan_key_); kept && !kept->empty()) {
    if ((*kept)[0] == '1') Report(number, finding::kScanFailed, file.name, Shown(kept->substr(1)));
    if ((*kept)[0] == '0' || (*kept)[0] == '1') return;
  }
  ScanOutcome outcome = ::ScanFile(scanner_, path, scan_ms_);
  switch (outcome.kind) {
    case ScanOutcome::kClean:
      cache_.Put(st, scan_key_, "0");
      return;
    case ScanOutcome::kFound:
      cache_.Put(st, scan_key_, "1" + outcome.detail);
      Report(number, finding::kScanFailed, file.name, Shown(outcome.detail));
      return;
    case ScanOutcome::kError:
      Report(number, finding::kScanError, file.name, Shown(outcome.detail));
      return;
    case ScanOutcome::kNotStarted:
      not_started_ = outcome.detail;
      return;
  }
}

int TestAreas(const Options& options, const AreaChoice& choice) {
  TestRun run(options, choice);
  return run.Run();
}

}  // namespace

const CommandEntry kTestCommand = {
    "--test", "[AREA...]", archive_help::kTestHelp.data(),
    kTakesAreas | kTakesVerbose | kTakesTest | kTakesNoCache | kReadsOnly, TestAreas};
