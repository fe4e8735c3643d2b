// The journal's days: a record older than ORVANTO_KEEP_DAYS is pruned by
// the next run that writes, and the file it kept erased for good with it;
// the ids go on growing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "platform/sanitizer.h"
#include "support/board_state.h"
#include "support/file_commands_harness.h"
#include "support/run_binary.h"

namespace {

constexpr char kFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

class JournalPrune : public FileCommandsHarness {
 protected:
  void SetUp() override {
    FileCommandsHarness::SetUp();
    MakeAreas(2);
  }
  // The binary run `days` days from now.
  BinaryOutcome Later(int days, const std::vector<std::string>& args,
                      std::vector<std::string> env = {}) {
    env.push_back(std::string("LD_PRELOAD=") + kFaketime);
    env.push_back("FAKETIME=+" + std::to_string(days) + "d");
    return RunBinary(ORVANTO_BINARY, host.root(), args, env);
  }
  std::string Ids(const std::string& history) {
    std::string ids;
    std::istringstream in(history);
    for (std::string line; std::getline(in, line);) ids += line.substr(0, line.find('\t')) + " ";
    return ids;
  }
  int KeptFiles() {
    int files = 0;
    for (const auto& [name, state] : DirectoryState(host.HostPath(AreaDir(1))))
      if (name.rfind(".orvanto-kept", 0) == 0) files += state.folder ? 0 : 1;
    return files;
  }
};

TEST_F(JournalPrune, ARecordPastTheDaysKeptGoesWithTheFileItKept) {
  if (kBuiltWithSanitizer) GTEST_SKIP() << "a sanitizer's runtime takes no library preloaded before it";
  ASSERT_EQ(access(kFaketime, R_OK), 0) << "libfaketime is needed";
  WriteEntries(1, {"F1.ZIP", "F2.ZIP"});
  WriteEntries(2, {"B.ZIP", "A.ZIP"});
  OpenArea(1);
  keys.AddChar('d');
  keys.AddChar('y');
  SaveAndLeave();
  EXPECT_EQ(Run(), kScriptEnded);
  ASSERT_EQ(KeptFiles(), 1);
  ASSERT_EQ(Ids(RunBinary(ORVANTO_BINARY, host.root(), {"--history"}).out), "1 2 ");
  // Within the days kept nothing goes; a board may keep them longer.
  EXPECT_EQ(Later(29, {"--history"}).out.empty(), false);
  ASSERT_EQ(Later(31, {"--sort", "2"}, {"ORVANTO_KEEP_DAYS=40"}).status, 0);
  EXPECT_EQ(Ids(Later(31, {"--history"}).out), "1 2 3 ");
  EXPECT_EQ(KeptFiles(), 1);
  // Past them, the next run that writes prunes: the records, the kept file
  // and its folder; reading alone prunes nothing.
  ASSERT_EQ(Ids(Later(45, {"--history"}).out), "1 2 3 ");
  WriteEntries(2, {"B.ZIP", "A.ZIP"});
  ASSERT_EQ(Later(45, {"--sort", "2"}).status, 0);
  EXPECT_EQ(Ids(Later(45, {"--history"}).out), "3 4 ");
  EXPECT_EQ(KeptFiles(), 0);
  EXPECT_FALSE(host.Exists(AreaDir(1) + ".orvanto-kept"));
  const BinaryOutcome gone = Later(45, {"--undo", "1"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, "orvanto: there is no change 1 in the journal: its record is pruned\n");
  // Everything pruned, the ids still go on.
  WriteEntries(2, {"B.ZIP", "A.ZIP"});
  ASSERT_EQ(Later(80, {"--sort", "2"}).status, 0);
  EXPECT_EQ(Ids(Later(80, {"--history"}).out), "5 ");
}

}  // namespace
