// A catalogue run's descriptions: one archive reader for the run, each
// archive with the limits it would have alone, and a reader that hangs,
// dies or answers out of form ended and replaced for the next archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/archive_description.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"
#include "support/reader_stand_in.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kDiz = "  SUPER GAME v1.0\r\nThe best game\r\n";
const Lines kDizLines = {"  SUPER GAME v1.0", "The best game"};

class DescriptionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.Enter();
    good_ = Write("GOOD.ZIP", "zip", {{"FILE_ID.DIZ", kDiz}, {"GAME.EXE", "MZ"}});
  }
  std::string Write(const std::string& name, const std::string& format,
                    const std::vector<ArchiveMember>& members) {
    const std::string path = host_.root() + "/" + name;
    std::string why;
    EXPECT_TRUE(WriteArchive(path, format, members, {}, &why)) << why;
    return path;
  }
  static ArchiveSearchLimits Within(long ms) {
    ArchiveSearchLimits limits;
    limits.max_milliseconds = ms;
    return limits;
  }

  HostBuilder host_;
  std::string good_;
};

}  // namespace

// Every answer is the one a reader of its own gives, from one reader; the
// next run, and a search outside any run, start their own.
TEST_F(DescriptionRunTest, OneReaderDescribesEveryArchiveOfTheRun) {
  const std::vector<std::string> paths = {
      good_,
      Write("TOOLS.7Z", "7zip", {{"desc.sdi", "Tools\n"}}),
      Write("INNER.ZIP", "zip", {{"SUB/FILE_ID.DIZ", "Not this\r\n"}}),
      Write("LONG.TAR", "ustar", {{"FILE_ID.DIZ", std::string(70 * 1024, 'x')}}),
      host_.root() + "/MISSING.ZIP",
  };
  host_.WriteFile("README.TXT", "FILE_ID.DIZ\r\n");
  std::vector<Lines> alone;
  std::vector<bool> found_alone;
  for (const std::string& path : paths) {
    Lines lines;
    found_alone.push_back(ReadArchiveDescription(path, lines));
    alone.push_back(lines);
  }
  ASSERT_EQ(alone[0], kDizLines);
  ASSERT_EQ(alone[1], Lines{"Tools"});

  CountingReader reader;
  {
    DescriptionRun run;
    for (int round = 0; round < 2; ++round)
      for (std::size_t i = 0; i < paths.size(); ++i) {
        Lines lines = {"stale"};
        EXPECT_EQ(ReadArchiveDescription(paths[i], lines), found_alone[i]) << paths[i];
        EXPECT_EQ(lines, alone[i]) << paths[i];
      }
    Lines lines;
    EXPECT_FALSE(ReadArchiveDescription(host_.root() + "/README.TXT", lines));
    EXPECT_EQ(reader.Starts(), 1);
  }
  Lines lines;
  EXPECT_TRUE(ReadArchiveDescription(good_, lines));
  EXPECT_EQ(reader.Starts(), 2);
  {
    DescriptionRun run;
    EXPECT_TRUE(ReadArchiveDescription(good_, lines));
    EXPECT_TRUE(ReadArchiveDescription(good_, lines));
  }
  EXPECT_EQ(reader.Starts(), 3);
}

// Each archive's time counts from its own request: one given no time finds
// nothing, and neither lends its time to the next nor takes the next one's.
TEST_F(DescriptionRunTest, EachArchiveHasItsOwnTime) {
  CountingReader reader;
  DescriptionRun run;
  Lines lines;
  EXPECT_TRUE(ReadArchiveDescription(good_, lines, Within(60000)));
  EXPECT_FALSE(ReadArchiveDescription(good_, lines, Within(-1)));
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(ReadArchiveDescription(good_, lines, Within(2000)));
  EXPECT_EQ(lines, kDizLines);
}

// What the reader does on its first start; the archive it was asked about
// gets no description (or the one it gave), and the next archive of the
// same run is described by a new reader.
TEST_F(DescriptionRunTest, AReaderThatHangsDiesOrFailsIsReplacedForTheNextArchive) {
  const struct {
    const char* what;
    const char* first_start;
    Lines first_lines;
  } cases[] = {
      {"hangs", "exec /bin/sleep 600", {}},
      {"crashes", "kill -SEGV $$", {}},
      {"fails", "exit 3", {}},
      {"answers garbage", "printf garbage; exec /bin/sleep 600", {}},
      // A whole frame, but no answer of a session: the reader's word is lost.
      {"answers without the session's mark", "printf '\\006\\000\\000\\0001Hello'; exec /bin/sleep 600", {}},
      {"answers out of form", "printf '\\002\\000\\000\\000+X'; exec /bin/sleep 600", {}},
      // Its answer stands; it said it would take no further archive.
      {"says it is done", "printf '\\007\\000\\000\\000.1Hello'; exec /bin/sleep 600", {"Hello"}},
  };
  for (const auto& c : cases) {
    CountingReader reader(c.first_start);
    DescriptionRun run;
    Lines lines = {"stale"};
    EXPECT_EQ(ReadArchiveDescription(good_, lines, Within(200)), !c.first_lines.empty()) << c.what;
    EXPECT_EQ(lines, c.first_lines) << c.what;
    EXPECT_TRUE(ReadArchiveDescription(good_, lines)) << c.what;
    EXPECT_EQ(lines, kDizLines) << c.what;
    EXPECT_TRUE(ReadArchiveDescription(good_, lines)) << c.what;
    EXPECT_EQ(reader.Starts(), 2) << c.what;
  }
}

// A run with no reader to start gives no description and stops nothing.
TEST_F(DescriptionRunTest, AMissingReaderIsNoDescription) {
  UseDescribeProgram(host_.root() + "/absent");
  {
    DescriptionRun run;
    Lines lines = {"stale"};
    EXPECT_FALSE(ReadArchiveDescription(good_, lines));
    EXPECT_TRUE(lines.empty());
  }
  UseDescribeProgram(ORVANTO_DESCRIBE_BINARY);
  DescriptionRun run;
  Lines lines;
  EXPECT_TRUE(ReadArchiveDescription(good_, lines));
}
