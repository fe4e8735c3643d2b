#include "platform/archive_description.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/file_ops.h"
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
  file_faults::FailNth(0, 0);
  EXPECT_TRUE(SearchArchiveDescription(path, lines));
  long operations = file_faults::Count();
  file_faults::Reset();
  EXPECT_EQ(lines, kDizLines);
  EXPECT_LE(operations, 10);

  // The zip's central directory names every entry: data is read only for
  // the description, wherever it lies.
  path = Archive("LAST.ZIP", "zip", {{"DATA.BIN", Noise(4 << 20)}, {"FILE_ID.DIZ", kDiz}},
                 Written("zip:compression=store"));
  file_faults::FailNth(0, 0);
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
  // Operation 1 is the open, 2 the first read.
  for (long nth : {1, 2}) {
    file_faults::FailNth(nth, EIO);
    EXPECT_FALSE(ReadArchiveDescription(path, lines)) << nth;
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
[[noreturn]] void Hang() {
  for (;;) pause();
}
[[noreturn]] void Crash() { abort(); }
}  // namespace

TEST_F(ArchiveDescription, ASearchThatHangsOrCrashesIsNoDescription) {
  std::string path = Archive("HANG.ZIP", "zip", {{"FILE_ID.DIZ", kDiz}});
  ASSERT_FALSE(path.empty()) << skipped_;
  ArchiveSearchLimits limits;
  limits.max_milliseconds = 200;
  // The search's first read never returns, or ends its process: the program
  // goes on without a description either way.
  for (void (*fault)() : {Hang, Crash}) {
    Lines lines = {"stale"};
    file_faults::HookNth(2, fault);
    EXPECT_FALSE(Read(path, lines, limits));
    file_faults::Reset();
    EXPECT_TRUE(lines.empty());
  }
  Lines lines;
  EXPECT_TRUE(Read(path, lines, limits));
  EXPECT_EQ(lines, kDizLines);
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
