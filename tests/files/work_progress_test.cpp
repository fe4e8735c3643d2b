// Work that shows while it runs: the boxes a command shows reach the
// terminal before its work, and long work shows its progress in the title
// band, at most ten times a second, cleared when it ends; fast work shows
// nothing new.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/seam/file_ops.h"
#include "platform/terminal/pc_keys.h"
#include "support/file_commands_harness.h"

namespace {

constexpr const char* kFileTitle = "- Select A File To Work On -";

class WorkProgressTest : public FileCommandsHarness {
 protected:
  void TearDown() override {
    file_faults::Reset();
    keys.WatchPresents(nullptr);
    FileCommandsHarness::TearDown();
  }
  // Records row 4 of every frame presented, and when it changed.
  void WatchTheBand() {
    keys.WatchPresents([this](const ScreenCells& cells) {
      const std::string row = FrameText(cells, 4, 1, 80);
      if (!bands.empty() && bands.back() == row) return;
      bands.push_back(row);
      changed_ms.push_back(ElapsedMilliseconds());
    });
  }
  // The texts row 4 showed that hold label, trimmed, in order.
  std::vector<std::string> Shown(const std::string& label) const {
    std::vector<std::string> shown;
    for (const std::string& row : bands)
      if (row.find(label) != std::string::npos)
        shown.push_back(row.substr(row.find_first_not_of(' '),
                                   row.find_last_not_of(' ') - row.find_first_not_of(' ') + 1));
    return shown;
  }
  std::vector<std::string> Names(int count, const std::string& stem = "F") {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(stem + std::to_string(i) + ".ZIP");
    return names;
  }

  std::vector<std::string> bands;
  std::vector<int64_t> changed_ms;
};

struct SlowCase {
  const char* name;
  FileOp slow_op;
  int slow_ms;
  const char* label;     // what the band begins with
  const char* of_total;  // how it ends ("" for a percentage)
  void (*keys)(HeadlessBackend& keys);
};

void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

class SlowWork : public WorkProgressTest, public ::testing::WithParamInterface<SlowCase> {};

const SlowCase kSlowCases[] = {
    // Each file ALT-D takes is kept: renamed into the area's kept folder.
    {"AltD", FileOp::kRename, 40, "Deleting ", " of 40",
     [](HeadlessBackend& keys) {
       keys.AddExtended(scan::kAltT);
       keys.AddExtended(scan::kAltD);
       keys.AddChar('y');
     }},
    {"AltM", FileOp::kRename, 40, "Moving ", " of 40",
     [](HeadlessBackend& keys) {
       keys.AddExtended(scan::kAltT);
       keys.AddExtended(scan::kAltM);
       keys.AddExtended(scan::kDown);
       keys.AddChar(13);
     }},
    {"F1", FileOp::kStat, 40, "Sizing ", " of 40",
     [](HeadlessBackend& keys) { keys.AddExtended(scan::kF1); }},
    // The 39 new files, the listed one and the listing.
    {"F8", FileOp::kStat, 40, "Scanning ", " of 41",
     [](HeadlessBackend& keys) {
       keys.AddExtended(scan::kF8);
       for (int i = 0; i < 39; ++i) keys.AddChar('n');  // each file offered
     }},
    {"CopyToAnotherDrive", FileOp::kWrite, 150, "Copying BIG.ZIP  ", "",
     [](HeadlessBackend& keys) {
       keys.AddChar('m');
       keys.AddExtended(scan::kDown);
       keys.AddChar(13);
     }},
};

TEST_P(SlowWork, ShowsItsProgressInTheTitleBandThenClearsIt) {
  const SlowCase& c = GetParam();
  const bool copy = std::string(c.name) == "CopyToAnotherDrive";
  host.MapDrive('C');
  if (copy && !MapOtherFileSystem('D')) GTEST_SKIP() << "no second file system";
  const std::string target = copy ? "D:\\A2\\" : AreaDir(2);
  host.MakeDir(AreaDir(1));
  host.MakeDir(target);
  host.WriteAreas({{"Area 1", AreaDir(1)}, {"Area 2", target}});
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  if (copy) {
    WriteEntries(1, {"BIG.ZIP"});
    host.WriteFile(AreaDir(1) + "BIG.ZIP", std::string(24 << 20, 'x'));
  } else if (std::string(c.name) == "F8") {
    WriteEntries(1, {"LISTED.ZIP"});
    for (const std::string& name : Names(39, "N")) host.WriteFile(AreaDir(1) + name, "new");
  } else {
    WriteEntries(1, Names(40));
  }
  OpenArea(1);
  c.keys(keys);
  keys.AddCheck([] { EXPECT_EQ(ScreenText(4), CentreExpect(kFileTitle, 80)); });
  WatchTheBand();
  file_faults::SlowEvery(c.slow_op, c.slow_ms);
  EXPECT_EQ(Run(), kScriptEnded);
  file_faults::Reset();

  const std::vector<std::string> shown = Shown(c.label);
  ASSERT_GE(shown.size(), 2u) << ::testing::PrintToString(bands);
  EXPECT_NE(shown.front(), shown.back());
  for (const std::string& text : shown) {
    EXPECT_EQ(text.rfind(c.label, 0), 0u) << text;
    if (*c.of_total)
      EXPECT_NE(text.find(c.of_total), std::string::npos) << text;
    else
      EXPECT_EQ(text.back(), '%') << text;
  }
  // At most ten changes a second.
  for (std::size_t i = 1; i < changed_ms.size(); ++i)
    if (bands[i].find(c.label) != std::string::npos &&
        bands[i - 1].find(c.label) != std::string::npos)
      EXPECT_GE(changed_ms[i] - changed_ms[i - 1], 100) << bands[i];
  // Cleared when the work ends.
  EXPECT_EQ(bands.back().find(c.label), std::string::npos) << bands.back();
  // A move's target choice clears the band, and that is on the terminal
  // before the first file moves.
  if (std::string(c.name) == "AltM" || copy) {
    const auto first_text = std::find_if(bands.begin(), bands.end(), [&c](const std::string& row) {
      return row.find(c.label) != std::string::npos;
    });
    EXPECT_NE(std::find(bands.begin(), first_text, std::string(80, ' ')), first_text)
        << ::testing::PrintToString(bands);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, SlowWork, ::testing::ValuesIn(kSlowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkProgressTest, FastWorkWritesNoBandText) {
  MakeAreas(2);
  WriteEntries(1, Names(40));
  OpenArea(1);
  keys.AddExtended(scan::kF1);
  keys.AddExtended(scan::kAltT);
  keys.AddExtended(scan::kAltD);
  keys.AddChar('y');
  ExpectTop({"[Empty]"}, 1);
  WatchTheBand();
  EXPECT_EQ(Run(), kScriptEnded);
  for (const std::string& row : bands) {
    EXPECT_EQ(row.find("Deleting"), std::string::npos) << row;
    EXPECT_EQ(row.find("Sizing"), std::string::npos) << row;
  }
  EXPECT_FALSE(host.Exists(AreaDir(1) + "F1.ZIP"));
}

TEST_F(WorkProgressTest, TheSizingBoxReachesTheTerminalBeforeTheSizesAreRefreshed) {
  MakeAreas(1);
  WriteEntries(1, Names(3));
  OpenArea(1);
  int frames_with_box = 0;
  // Watched from the file selector's first wait on.
  keys.AddCheck([&] {
    keys.WatchPresents([&](const ScreenCells& cells) {
      if (FrameText(cells, 12, 33, 46) == "    Sizing    ") ++frames_with_box;
    });
  });
  keys.AddExtended(scan::kF1);
  ExpectTop({"F1.ZIP"}, 1);
  EXPECT_EQ(Run(), kScriptEnded);
  keys.WatchPresents(nullptr);
  EXPECT_EQ(frames_with_box, 1);
}

}  // namespace
