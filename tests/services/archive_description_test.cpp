#include "services/archive_description.h"

#include <fcntl.h>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "describe/archive_search.h"
#include "platform/seam/file_ops.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"
#include "support/in_child.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Every file and folder below root with its size and modification time, to
// show that a search wrote nothing.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> seen;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st;
    lstat(e.path().c_str(), &st);
    std::ostringstream what;
    what << st.st_mode << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
    seen[e.path().string()] = what.str();
  }
  return seen;
}

std::string Noise(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class ArchiveDescription : public ::testing::Test {
 protected:
  void SetUp() override { host_.Enter(); }

  // Writes the archive (skipping the test when this libarchive cannot) and
  // returns its host path.
  std::string Archive(const std::string& name, const std::string& format,
                      const std::vector<ArchiveMember>& members, const ArchiveOptions& options = {}) {
    std::string path = host_.root() + "/" + name;
    std::string why;
    if (!WriteArchive(path, format, members, options, &why)) {
      skipped_ = why;
      return "";
    }
    return path;
  }

  // The search's answer, checking that it wrote nothing on the way.
  bool Read(const std::string& path, Lines& lines, const ArchiveSearchLimits& limits = {}) {
    auto before = Snapshot(host_.root());
    bool found = ReadArchiveDescription(path, lines, limits);
    EXPECT_EQ(Snapshot(host_.root()), before) << path;
    return found;
  }

  HostBuilder host_;
  std::string skipped_;
};

ArchiveOptions Filtered(const std::string& filter) {
  ArchiveOptions options;
  options.filter = filter;
  return options;
}

ArchiveOptions Written(const std::string& write_options, const std::string& passphrase = "") {
  ArchiveOptions options;
  options.options = write_options;
  options.passphrase = passphrase;
  return options;
}

ArchiveSearchLimits OutOfTime() {
  ArchiveSearchLimits limits;
  limits.max_milliseconds = -1;  // the deadline has passed before the search starts
  return limits;
}

const std::string kDiz = "  SUPER GAME v1.0\r\nThe best game\r\n";
const Lines kDizLines = {"  SUPER GAME v1.0", "The best game"};

}  // namespace

TEST(DescriptionText, LinesEndsControlsAndTrailingBlanks) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"One\r\nTwo\r\n", {"One", "Two"}},
      {"One\nTwo", {"One", "Two"}},
      {"One\rTwo\r", {"One", "Two"}},
      {"Mixed\r\nends\nhere\r\n", {"Mixed", "ends", "here"}},
      {"Trailing   \r\nspaces \t\r\n", {"Trailing", "spaces"}},
      {"Text\r\n\r\n   \r\n\n\n", {"Text"}},
      {"\r\n\r\nAfter two blank lines", {"", "", "After two blank lines"}},
      {"A\tB\x01" "C\x1b[1mD\x7f", {"A B C [1mD\x7f"}},
      {"Before\x1a" "SAUCE00 junk\r\n", {"Before"}},
      {"\xc9\xcd\xbb CP437 \xb0\xb1\xb2", {"\xc9\xcd\xbb CP437 \xb0\xb1\xb2"}},
      {"Middle\r\n\r\nblank", {"Middle", "", "blank"}},
      {"", {}},
      {" \r\n\t\r\n\x1a", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DescriptionTextLines(c.bytes), c.lines) << c.bytes;
}

TEST_F(ArchiveDescription, FoundAtTheTopLevelInAnyCaseInEveryWritableFormat) {
  struct Case {
    std::string format, filter, member;
  } cases[] = {
      {"zip", "", "FILE_ID.DIZ"},   {"zip", "", "file_id.diz"}, {"zip", "", "File_Id.Diz"},
      {"zip", "", "DESC.SDI"},      {"zip", "", "desc.sdi"},    {"7zip", "", "FILE_ID.DIZ"},
      {"7zip", "", "desc.sdi"},     {"pax", "", "FILE_ID.DIZ"}, {"ustar", "gzip", "file_id.diz"},
      {"ustar", "bzip2", "FILE_ID.DIZ"}, {"gnutar", "xz", "FILE_ID.DIZ"}, {"pax", "", "./FILE_ID.DIZ"},
      {"cpio", "", "FILE_ID.DIZ"},  {"iso9660", "", "FILE_ID.DIZ"}, {"ar", "", "DESC.SDI"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "A" + std::to_string(n++) + ".ARC";
    std::string path = Archive(name, c.format, {{"GAME.EXE", "MZ game"}, {c.member, kDiz}},
                               Filtered(c.filter));
    if (path.empty()) {
      std::printf("  (%s %s not writable here: %s)\n", c.format.c_str(), c.filter.c_str(),
                  skipped_.c_str());
      continue;
    }
    Lines lines;
    EXPECT_TRUE(Read(path, lines)) << c.format << " " << c.filter << " " << c.member;
    EXPECT_EQ(lines, kDizLines) << c.format << " " << c.filter << " " << c.member;
  }
}

TEST_F(ArchiveDescription, WhichEntryCounts) {
  struct Case {
    std::string what;
    std::vector<ArchiveMember> members;
    bool found;
    Lines lines;
  } cases[] = {
      {"a subfolder's DIZ is not the archive's",
       {{"SUB/", "", true}, {"SUB/FILE_ID.DIZ", "Inner\r\n"}, {"GAME.EXE", "MZ"}}, false, {}},
      {"a DOS subfolder's DIZ neither", {{"SUB\\FILE_ID.DIZ", "Inner\r\n"}}, false, {}},
      {"the top-level DESC.SDI beside a subfolder's DIZ",
       {{"SUB/FILE_ID.DIZ", "Inner\r\n"}, {"DESC.SDI", "Outer\r\n"}}, true, {"Outer"}},
      {"FILE_ID.DIZ wins over a DESC.SDI before it",
       {{"DESC.SDI", "Second choice\r\n"}, {"X.TXT", "x"}, {"file_id.diz", "First choice\n"}},
       true, {"First choice"}},
      {"FILE_ID.DIZ wins over a DESC.SDI after it",
       {{"FILE_ID.DIZ", "First choice\r\n"}, {"DESC.SDI", "Second choice\r\n"}}, true,
       {"First choice"}},
      {"the first of two DIZ spellings", {{"file_id.diz", "Lower\n"}, {"FILE_ID.DIZ", "Upper\n"}},
       true, {"Lower"}},
      {"a folder named like the DIZ", {{"FILE_ID.DIZ/", "", true}, {"FILE_ID.DIZ/X", "x"}}, false, {}},
      {"a DIZ with no text leaves the word to DESC.SDI",
       {{"DESC.SDI", "From SDI\r\n"}, {"FILE_ID.DIZ", " \r\n\r\n"}}, true, {"From SDI"}},
      {"a DIZ with no text and nothing else", {{"FILE_ID.DIZ", "   \r\n\x1a"}}, false, {}},
      {"no description at all", {{"README.TXT", "Read me\r\n"}}, false, {}},
      {"an empty archive", {}, false, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (const char* format : {"zip", "pax"}) {
      std::string path = Archive("W" + std::to_string(n++) + ".ARC", format, c.members);
      ASSERT_FALSE(path.empty()) << skipped_;
      Lines lines = {"stale"};
      EXPECT_EQ(Read(path, lines), c.found) << format << ": " << c.what;
      EXPECT_EQ(lines, c.lines) << format << ": " << c.what;
    }
  }
}

TEST_F(ArchiveDescription, DescriptionOfUpTo64KiBOnly) {
  std::string line(79, 'x');
  line += "\r\n";
  std::string exact;
  while (exact.size() + line.size() <= 64 * 1024) exact += line;
  exact.append(64 * 1024 - exact.size(), 'y');
  ASSERT_EQ(exact.size(), 64u * 1024);
  for (const char* format : {"zip", "pax", "7zip"}) {
    Lines lines;
    std::string fits = Archive(std::string("FITS.") + format, format, {{"FILE_ID.DIZ", exact}});
    ASSERT_FALSE(fits.empty()) << skipped_;
    EXPECT_TRUE(Read(fits, lines)) << format;
    EXPECT_EQ(lines.size(), 64u * 1024 / line.size() + 1) << format;
    std::string big = Archive(std::string("BIG.") + format, format, {{"FILE_ID.DIZ", exact + "z"}});
    EXPECT_FALSE(Read(big, lines)) << format;
    EXPECT_TRUE(lines.empty());
    // Too big a DESC.SDI is no fallback either.
    std::string sdi = Archive(std::string("SDI.") + format, format, {{"DESC.SDI", exact + "z"}});
    EXPECT_FALSE(Read(sdi, lines)) << format;
  }
}

TEST_F(ArchiveDescription, NotAnArchiveIsNoDescription) {
  Lines lines;
  host_.WriteFile("PLAIN.TXT", "FILE_ID.DIZ\r\nJust some text, not an archive.\r\n");
  EXPECT_FALSE(Read(host_.root() + "/PLAIN.TXT", lines));
  host_.WriteFile("EMPTY.ZIP", "");
  EXPECT_FALSE(Read(host_.root() + "/EMPTY.ZIP", lines));
  host_.WriteFile("NOISE.ZIP", "PK\x03\x04" + Noise(4000));
  EXPECT_FALSE(Read(host_.root() + "/NOISE.ZIP", lines));
  EXPECT_FALSE(Read(host_.root() + "/MISSING.ZIP", lines));
  host_.MakeDir("FOLDER.ZIP");
  EXPECT_FALSE(Read(host_.root() + "/FOLDER.ZIP", lines));
  // A named pipe is never opened in a way that waits for a writer.
  ASSERT_EQ(mkfifo((host_.root() + "/PIPE.ZIP").c_str(), 0644), 0);
  EXPECT_FALSE(Read(host_.root() + "/PIPE.ZIP", lines));
  EXPECT_TRUE(lines.empty());
}

TEST_F(ArchiveDescription, DamagedArchiveIsNoDescription) {
  const std::string text = "Damaged description text that is long enough to hit\r\n";
  for (const char* format : {"zip", "7zip", "pax"}) {
    std::string options = std::string(format) == "zip" ? "zip:compression=store" : "";
    std::string path = Archive(std::string("GOOD.") + format, format,
                               {{"GAME.EXE", Noise(3000)}, {"FILE_ID.DIZ", text}},
                               Written(options));
    ASSERT_FALSE(path.empty()) << skipped_;
    std::string bytes = host_.ReadFile(path);
    Lines lines;
    ASSERT_TRUE(Read(path, lines)) << format;

    // Cut off before the description's data is complete.
    std::size_t at = bytes.find("Damaged");
    std::size_t cut = at != std::string::npos ? at + 10 : bytes.size() / 2;
    host_.WriteFile(std::string("CUT.") + format, bytes.substr(0, cut));
    EXPECT_FALSE(Read(host_.root() + "/CUT." + format, lines)) << format;

    // A byte of the description's data changed (the zip's CRC catches it),
    // or for the formats that compress everything, a byte of the stream.
    std::string flipped = bytes;
    std::size_t where = at != std::string::npos ? at + 3 : bytes.size() / 2;
    flipped[where] = static_cast<char>(flipped[where] ^ 0x55);
    host_.WriteFile(std::string("FLIP.") + format, flipped);
    bool found = Read(host_.root() + "/FLIP." + format, lines);
    if (std::string(format) != "pax") {
      EXPECT_FALSE(found) << format;
    } else {
      // tar keeps no check on the data: the changed text is what it holds.
      EXPECT_TRUE(found);
      EXPECT_NE(lines, DescriptionTextLines(text));
    }
  }
}

TEST_F(ArchiveDescription, EncryptedArchiveIsNoDescription) {
  for (const char* method : {"zipcrypt", "aes128", "aes256"}) {
    std::string path = Archive(std::string("LOCKED-") + method + ".ZIP", "zip",
                               {{"FILE_ID.DIZ", kDiz}, {"GAME.EXE", "MZ"}},
                               Written(std::string("zip:encryption=") + method, "secret"));
    if (path.empty()) {
      std::printf("  (zip encryption %s not writable here: %s)\n", method, skipped_.c_str());
      continue;
    }
    ASSERT_EQ(host_.ReadFile(path).find("SUPER GAME"), std::string::npos) << method;
    Lines lines;
    EXPECT_FALSE(Read(path, lines)) << method;
    EXPECT_TRUE(lines.empty());
  }
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
}

TEST_F(ArchiveDescription, ReadsOnlyAsFarAsTheDescription) {
  // 4 MiB of stored data behind the description: a search that went on
  // through it would read the file some sixty times in 64 KiB blocks; the
  // open, the close and a few reads of the first blocks are all it takes.
  std::string path = Archive("FIRST.TAR", "pax", {{"FILE_ID.DIZ", kDiz}, {"DATA.BIN", Noise(4 << 20)}});
  ASSERT_FALSE(path.empty()) << skipped_;
  Lines lines;
  // Counted in this process: the search itself, without its own process.
  file_faults::FailNth(0, Errno());
  EXPECT_TRUE(SearchArchiveDescription(path, lines));
  long operations = file_faults::Count();
  file_faults::Reset();
  EXPECT_EQ(lines, kDizLines);
  EXPECT_LE(operations, 10);

  // The zip's central directory names every entry: data is read only for
  // the description, wherever it lies.
  path = Archive("LAST.ZIP", "zip", {{"DATA.BIN", Noise(4 << 20)}, {"FILE_ID.DIZ", kDiz}},
                 Written("zip:compression=store"));
  file_faults::FailNth(0, Errno());
  EXPECT_TRUE(SearchArchiveDescription(path, lines));
  operations = file_faults::Count();
  file_faults::Reset();
  EXPECT_EQ(lines, kDizLines);
  EXPECT_LE(operations, 10);
}

TEST_F(ArchiveDescription, ReadFailureIsNoDescription) {
  std::string path = Archive("GOOD.ZIP", "zip", {{"FILE_ID.DIZ", kDiz}});
  ASSERT_FALSE(path.empty()) << skipped_;
  Lines lines;
  // The program opens the archive for its reader: operation 1.
  file_faults::FailNth(1, Errno(EIO));
  EXPECT_FALSE(ReadArchiveDescription(path, lines));
  file_faults::Reset();
  // In the reader: the open, the look at what it opened, the first read.
  for (long nth : {1, 2, 3}) {
    file_faults::FailNth(nth, Errno(EIO));
    EXPECT_FALSE(SearchArchiveDescription(path, lines)) << nth;
    file_faults::Reset();
  }
  EXPECT_TRUE(ReadArchiveDescription(path, lines));
}

TEST_F(ArchiveDescription, SearchPastItsTimeGivesUp) {
  std::string path = Archive("SLOW.ZIP", "zip", {{"FILE_ID.DIZ", kDiz}});
  ASSERT_FALSE(path.empty()) << skipped_;
  Lines lines;
  EXPECT_FALSE(Read(path, lines, OutOfTime()));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(SearchArchiveDescription(path, lines, OutOfTime()));
  EXPECT_TRUE(Read(path, lines));
  EXPECT_TRUE(SearchArchiveDescription(path, lines));
}

namespace {

// An archive reader that is not the build's: a shell script of its own.
class StandInReader {
 public:
  explicit StandInReader(const std::string& script) {
    char dir[] = "/tmp/orvanto-reader-XXXXXX";
    dir_ = mkdtemp(dir) ? dir : "/tmp";
    path_ = dir_ + (script.empty() ? "/absent" : "/reader");
    if (!script.empty()) {
      std::ofstream(path_) << "#!/bin/sh\n" << script << "\n";
      chmod(path_.c_str(), 0755);
    }
    UseDescribeProgram(path_);
  }
  ~StandInReader() {
    UseDescribeProgram(ORVANTO_DESCRIBE_BINARY);
    fs::remove_all(dir_);
  }

 private:
  std::string dir_, path_;
};

}  // namespace

TEST_F(ArchiveDescription, AReaderThatHangsCrashesLiesOrIsMissingIsNoDescription) {
  std::string path = Archive("HANG.ZIP", "zip", {{"FILE_ID.DIZ", kDiz}});
  ASSERT_FALSE(path.empty()) << skipped_;
  ArchiveSearchLimits limits;
  limits.max_milliseconds = 200;
  // The program goes on without a description in every case.
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"hangs", "exec sleep 600"},
      {"crashes", "kill -SEGV $$"},
      {"answers garbage", "printf 'garbage'"},
      {"fails", "exit 3"},
      {"is missing", ""},
  };
  for (const auto& c : cases) {
    StandInReader reader(c.script);
    Lines lines = {"stale"};
    EXPECT_FALSE(Read(path, lines, limits)) << c.what;
    EXPECT_TRUE(lines.empty()) << c.what;
  }
  Lines lines;
  EXPECT_TRUE(Read(path, lines, limits));
  EXPECT_EQ(lines, kDizLines);
}

// The reader gets the archive, its answer pipe and nothing else: no other
// descriptor of the program, no environment.
TEST_F(ArchiveDescription, TheReaderInheritsNothingButItsArchiveAndItsPipe) {
  std::string path = Archive("GOOD.ZIP", "zip", {{"FILE_ID.DIZ", kDiz}});
  ASSERT_FALSE(path.empty()) << skipped_;
  int stray = open(path.c_str(), O_RDONLY);  // a descriptor of the program's, inheritable
  ASSERT_GE(stray, 3);
  setenv("ORVANTO_SECRET", "x", 1);
  // Answers whether it has the stray descriptor, whether it sees the
  // variable, and whether its standard input is the archive.
  StandInReader reader("s=0; [ -e /proc/$$/fd/" + std::to_string(stray) + " ] && s=1;" +
                       " a=1; cmp -s - '" + path + "' && a=0;" +
                       R"( e=$(env | grep -c ORVANTO_SECRET); body="1$s $e $a";)" +
                       R"( printf "\\$(printf %o ${#body})\000\000\000%s" "$body")");
  Lines lines;
  EXPECT_TRUE(Read(path, lines));
  unsetenv("ORVANTO_SECRET");
  close(stray);
  EXPECT_EQ(lines, Lines{"0 0 0"});
}

namespace {

// Fills the pipe, so that the next write to it waits until it is read.
void FillPipe(int fd) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  char block[4096] = {};
  while (write(fd, block, sizeof block) > 0) {
  }
  fcntl(fd, F_SETFL, flags);
}

}  // namespace

TEST_F(ArchiveDescription, TheSearchEndsWithAProgramThatIsKilled) {
  std::string path = Archive("GOOD.ZIP", "zip", {{"FILE_ID.DIZ", kDiz}});
  ASSERT_FALSE(path.empty()) << skipped_;
  // A stand-in for the program's own parent (a shell, cron), which takes in
  // the search once the program is gone, so that it can tell how it ended.
  // The search's answer pipe is full and held open here: the search waits
  // on it for ever unless it ends with the program.
  int outcome = InChild([&path] {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int tell[2], answer[2];
    if (pipe(tell) != 0 || pipe(answer) != 0) _exit(10);
    FillPipe(answer[1]);
    pid_t program = fork();
    if (program == 0) {
      int archive = open(path.c_str(), O_RDONLY);
      pid_t search = StartDescribeProcess(archive, answer[1], ArchiveSearchLimits());
      if (write(tell[1], &search, sizeof search) != sizeof search) _exit(3);
      for (;;) pause();
    }
    close(tell[1]);
    pid_t search = 0;
    if (read(tell[0], &search, sizeof search) != sizeof search || search <= 0) _exit(11);
    // Long enough for the search to reach its answer.
    usleep(200000);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    // A generous bound: the search ends at once, or never.
    for (int look = 0; look < 3000; ++look) {
      int status = 0;
      if (waitpid(search, &status, WNOHANG) == search)
        _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 12);
      usleep(10000);
    }
    kill(search, SIGKILL);
    waitpid(search, nullptr, 0);
    _exit(13);
  });
  EXPECT_EQ(outcome, 0) << "11: no search started, 12: it ended otherwise, 13: it ran on";
}

// The search process's bound leaves room for a large dictionary and stops
// a crafted one, in every build (a sanitizer's shadow memory included).
TEST(ArchiveSearchMemory, RoomForADictionaryButNotForABomb) {
  auto mapped = [](std::size_t bytes) {
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return false;
    munmap(at, bytes);
    return true;
  };
  EXPECT_EQ(InChild([&] {
              LimitSearchMemory();
              if (!mapped(std::size_t{256} << 20)) _exit(1);
              if (mapped(std::size_t{1} << 30)) _exit(2);
            }),
            0);
}

TEST_F(ArchiveDescription, FoundBehindALargeEntryInSolidAndCompressedArchives) {
  // 4 MiB of zeros in front: a solid 7-Zip stream or a compressed tar
  // cannot skip them without unpacking them.
  std::string zeros(4 << 20, '\0');
  struct Case {
    std::string format, filter;
  } cases[] = {{"7zip", ""}, {"pax", "bzip2"}, {"pax", "gzip"}, {"pax", "xz"}, {"zip", ""}};
  int n = 0;
  for (const Case& c : cases) {
    std::string path = Archive("L" + std::to_string(n++) + ".ARC", c.format,
                               {{"ZEROS.BIN", zeros}, {"FILE_ID.DIZ", kDiz}}, Filtered(c.filter));
    ASSERT_FALSE(path.empty()) << skipped_;
    Lines lines;
    EXPECT_TRUE(Read(path, lines)) << c.format << " " << c.filter;
    EXPECT_EQ(lines, kDizLines) << c.format << " " << c.filter;
  }
}
