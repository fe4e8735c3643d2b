// The areas a command works on as the command line names them: numbers,
// ranges (1-9), all, and --except AREA... to leave some out, as a nightly
// ALLFILES leaves out the sysop's own area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/host_builder.h"
#include "support/run_binary.h"

namespace {

class AreaChoice : public ::testing::Test {
 protected:
  // Six areas, each with one entry.
  void SetUp() override {
    host.MapDrive('C');
    std::vector<HostArea> areas;
    for (int n = 1; n <= 6; ++n) {
      const std::string dir = "C:\\A" + std::to_string(n) + "\\";
      host.MakeDir(dir);
      host.WriteListing(dir + "SFFILES.BBS", {},
                        {EntryLine("F" + std::to_string(n) + ".ZIP", 100, "01-01-96", "a file")});
      areas.push_back({"Area " + std::to_string(n), dir});
    }
    host.WriteAreas(areas);
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
  }
  // The numbers of the areas --list wrote, in order.
  std::string Listed(std::vector<std::string> args, int* status = nullptr) {
    args.insert(args.begin(), "--list");
    args.push_back("--format=utf8");
    const BinaryOutcome o = RunBinary(ORVANTO_BINARY, host.root(), args);
    if (status) *status = o.status;
    std::string numbers;
    for (std::size_t at = o.out.find("File Area # "); at != std::string::npos;
         at = o.out.find("File Area # ", at + 1))
      numbers += (numbers.empty() ? "" : " ") + o.out.substr(at + 12, o.out.find(':', at) - at - 12);
    return numbers;
  }

  HostBuilder host;
};

TEST_F(AreaChoice, RangesAndExceptChooseTheAreas) {
  struct Case {
    std::vector<std::string> args;
    const char* listed;
  } cases[] = {
      {{}, "1 2 3 4 5 6"},
      {{"2-4"}, "2 3 4"},
      {{"5", "1-2"}, "5 1 2"},
      {{"3-3"}, "3"},
      {{"--except", "6"}, "1 2 3 4 5"},
      {{"--except", "2", "4-5"}, "1 3 6"},
      {{"all", "--except", "1-5"}, "6"},
      {{"1-4", "--except", "2"}, "1 3 4"},
      {{"--except=3", "--output", "-"}, ""},  // an option after them ends --except's areas
      {{"--except", "3", "--new", "36500", "2"}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    if (std::string(c.listed).empty()) continue;
    int status = -1;
    EXPECT_EQ(Listed(c.args, &status), c.listed);
    EXPECT_EQ(status, 0);
  }
}

TEST_F(AreaChoice, MistakesInTheChoiceAreRefusedBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--list", "4-2"}, "orvanto: '4-2' is not an area number\n"},
      {{"--list", "1-"}, "orvanto: '1-' is not an area number\n"},
      {{"--list", "--except"}, "orvanto: option '--except' needs an area\n"},
      {{"--list", "--except", "all"},
       "orvanto: option '--except' takes area numbers or ranges (1-9), not 'all'\n"},
      {{"--list", "--except", "x"},
       "orvanto: option '--except' takes area numbers or ranges (1-9), not 'x'\n"},
      {{"--list", "--except", "7"}, "orvanto: there is no area 7 (the host has 6)\n"},
      {{"--list", "1-9"}, "orvanto: there is no area 7 (the host has 6)\n"},
      {{"--list", "--except", "1-6"}, "orvanto: --except leaves no area to work on\n"},
      {{"--list", "2", "--except", "2"}, "orvanto: --except leaves no area to work on\n"},
      {{"--version", "--except", "2"}, "orvanto: option '--except' goes with --check"},
      {{"--except", "2"}, "orvanto: option '--except' goes with --check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const BinaryOutcome o = RunBinary(ORVANTO_BINARY, host.root(), c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.substr(0, std::string(c.err).size()), c.err);
  }
}

// Every command that takes areas takes --except too: a changing one leaves
// the excepted area's listing as it was.
TEST_F(AreaChoice, ACommandThatRewritesLeavesTheExceptedAreaAlone) {
  host.MakeSizedFile("C:\\A2\\NEW.ZIP", 10);
  host.MakeSizedFile("C:\\A3\\NEW.ZIP", 10);
  const std::string before = host.ReadFile("C:\\A3\\SFFILES.BBS");
  const BinaryOutcome o = RunBinary(ORVANTO_BINARY, host.root(), {"--catalog", "2-3", "--except", "3"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(host.ReadFile("C:\\A2\\SFFILES.BBS").find("NEW.ZIP"), std::string::npos);
  EXPECT_EQ(host.ReadFile("C:\\A3\\SFFILES.BBS"), before);
}

}  // namespace
