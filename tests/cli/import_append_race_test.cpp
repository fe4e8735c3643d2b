// The host appending uploads to a listing while --rename-long gives 3,000
// files their short names and --import then lists them from a DESCRIPT.ION:
// every line the host wrote is kept, and every file is listed once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/append_race.h"
#include "support/host_builder.h"
#include "support/import_board.h"

namespace {

TEST(ImportAppendRace, NoLineTheHostAppendsIsLostDuringARenameAndAnImport) {
  HostBuilder host;
  ImportBoard board(host, ORVANTO_BINARY);
  constexpr int kFiles = 3000;
  std::string descript;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "Collection file " + std::to_string(10000 + i) + ".zip";
    board.Place(name, 100 + i);
    descript += "\"" + name + "\" Number " + std::to_string(i) + "\r\n";
  }
  host.WriteFile("DESCRIPT.ION", descript);
  BinaryOutcome rename, import;
  const AppendRaceResult race = RaceAppends({board.ListingPath()}, [&] {
    rename = board.Run({"--rename-long", "1"});
    import = board.Run({"--import", "DESCRIPT.ION", "1"});
  });
  EXPECT_EQ(rename.status, 0) << rename.err;
  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_GT(race.written, 0);
  EXPECT_EQ(race.missing, 0) << race.first_missing;
  const std::string listing = board.Listing();
  for (int i = 0; i < kFiles; ++i) {
    const std::string description = "  Number " + std::to_string(i) + "\r\n";
    const std::size_t at = listing.find(description);
    ASSERT_NE(at, std::string::npos) << description;
    EXPECT_EQ(listing.find(description, at + 1), std::string::npos) << description;
  }
}

}  // namespace
