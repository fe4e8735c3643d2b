// --rename-long and --import killed at every file operation: the listing
// is always the old one or the new one, whole, every file is under exactly
// one name, the record of long names claims no rename that was not made,
// and a run after the kill finishes the work.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "listing/long_names.h"
#include "platform/seam/file_faults.h"
#include "support/host_builder.h"
#include "support/import_board.h"
#include "support/in_child.h"

namespace {

struct LongFile {
  const char* long_name;
  const char* short_name;
  const char* bytes;
};
constexpr LongFile kLongFiles[] = {
    {"Other long name.txt", "OTHERL~1.TXT", "other"},
    {"Space Quest IV.zip", "SPACEQ~1.ZIP", "sierra"},
    {"space quest v.zip", "SPACEQ~2.ZIP", "sierra 5"},
};

class ImportKills : public ::testing::Test {
 protected:
  ImportKills() : board(host, ORVANTO_BINARY) {}

  // Area 1 as the disc's files were copied into it.
  void Reset() {
    for (const std::string& name : board.Names())
      if (name != "SFFILES.BBS") host.Remove(board.Dir() + name);
    host.WriteFile("C:\\ONE\\SFFILES.BBS", ImportBoard::ListingBefore());
    board.Place("OLD.ZIP", 5);
    board.Place("GAME.ZIP", 1234);
    for (const LongFile& file : kLongFiles) board.Place(file.long_name, file.bytes);
  }

  // Runs the command line in a child killed at operation n (0: not killed).
  static int RunKilledAt(long n, std::vector<std::string> args) {
    return InChild([&] {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      std::vector<char*> argv{const_cast<char*>("orvanto")};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (n > 0) file_faults::HookNth(n, [] { raise(SIGKILL); });
      _exit(RunCommandLine(static_cast<int>(argv.size()) - 1, argv.data()).status);
    });
  }

  // Every file of the disc under exactly one name, its long one or its
  // short one, with its bytes; every pair the record holds true.
  void ExpectEachFileOnce(long n) {
    for (const LongFile& file : kLongFiles) {
      const bool as_long = host.Exists(board.Dir() + file.long_name);
      const bool as_short = host.Exists(board.Dir() + file.short_name);
      EXPECT_NE(as_long, as_short) << file.long_name << " after a kill at " << n;
      EXPECT_EQ(host.ReadFile(board.Dir() + (as_long ? file.long_name : file.short_name)),
                file.bytes)
          << n;
    }
    for (const auto& [short_name, long_name] : LongNamesByShortName(board.Dir())) {
      EXPECT_TRUE(host.Exists(board.Dir() + short_name)) << short_name << " at " << n;
      EXPECT_FALSE(host.Exists(board.Dir() + long_name)) << long_name << " at " << n;
    }
  }

  HostBuilder host;
  ImportBoard board;
};

TEST_F(ImportKills, ARenameKilledAnywhereLeavesEachFileUnderOneName) {
  Reset();
  ASSERT_EQ(RunKilledAt(0, {"--rename-long"}), 0);
  const std::vector<std::string> done = board.Names();
  const std::string record = host.ReadFile(board.Dir() + ".orvanto.longnames");
  long kills = 0;
  for (long n = 1;; ++n) {
    Reset();
    const int code = RunKilledAt(n, {"--rename-long"});
    if (code != 128 + SIGKILL) {
      EXPECT_EQ(code, 0) << "operation " << n;
      break;
    }
    ++kills;
    ExpectEachFileOnce(n);
    EXPECT_EQ(RunKilledAt(0, {"--rename-long"}), 0) << n;
    EXPECT_EQ(board.Names(), done) << "after a kill at " << n;
    EXPECT_EQ(host.ReadFile(board.Dir() + ".orvanto.longnames"), record) << n;
  }
  EXPECT_GT(kills, 10);
}

TEST_F(ImportKills, AnImportKilledAnywhereLeavesTheOldListingOrTheNew) {
  host.WriteFile("DESCRIPT.ION",
                 "\"Space Quest IV.zip\" Sierra's fourth\r\n"
                 "\"Other long name.txt\" Other text\r\n"
                 "game.zip A game\r\n");
  Reset();
  ASSERT_EQ(RunKilledAt(0, {"--rename-long"}), 0);
  ASSERT_EQ(RunKilledAt(0, {"--import", "DESCRIPT.ION", "1"}), 0);
  const std::string done = board.Listing();
  ASSERT_NE(done, ImportBoard::ListingBefore());
  const std::vector<std::string> names = board.Names();
  long kills = 0;
  for (long n = 1;; ++n) {
    Reset();
    ASSERT_EQ(RunKilledAt(0, {"--rename-long"}), 0);
    const int code = RunKilledAt(n, {"--import", "DESCRIPT.ION", "1"});
    if (code != 128 + SIGKILL) {
      EXPECT_EQ(code, 0) << "operation " << n;
      break;
    }
    ++kills;
    const std::string listing = board.Listing();
    EXPECT_TRUE(listing == ImportBoard::ListingBefore() || listing == done)
        << "killed at operation " << n << ":\n" << listing;
    ExpectEachFileOnce(n);
    EXPECT_EQ(RunKilledAt(0, {"--import", "DESCRIPT.ION", "1"}), 0) << n;
    EXPECT_EQ(board.Listing(), done) << "after a kill at " << n;
    // Nothing of the kill is left behind but the backup.
    std::vector<std::string> now = board.Names(), expected = names;
    std::erase(now, "SFFILES.BAK");
    std::erase(expected, "SFFILES.BAK");
    EXPECT_EQ(now, expected) << n;
  }
  EXPECT_GT(kills, 10);
}

}  // namespace
