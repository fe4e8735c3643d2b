// The sample board of `make run` holds real archives: --test finds the
// damaged ZIP and nothing else wrong with them, --catalog takes the
// descriptions out of a ZIP's FILE_ID.DIZ and an LZH's DESC.SDI, and each
// TIC file in the inbound folder tells its file's size and CRC-32 truly.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/run_binary.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class SampleBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/orvanto-sample-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = std::string(name) + "/sample";
    const BinaryOutcome made = RunBinary(ORVANTO_SAMPLE_TOOL, name, {root});
    ASSERT_EQ(made.status, 0) << made.err;
    drives = {"ORVANTO_DRIVE_C=" + root + "/drive_c", "ORVANTO_DRIVE_D=" + root + "/drive_d",
              "XDG_CACHE_HOME=" + root + "/cache"};
  }
  void TearDown() override {
    if (!root.empty()) std::filesystem::remove_all(std::filesystem::path(root).parent_path());
  }
  BinaryOutcome Run(const std::vector<std::string>& args) {
    return RunBinary(ORVANTO_BINARY, root, args, drives);
  }

  std::string root;
  std::vector<std::string> drives;
};

TEST_F(SampleBoard, TheArchiveTestFindsTheDamagedZipAlone) {
  const BinaryOutcome o = Run({"--test"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "4\tdamaged-archive\tSCORCH.ZIP\tSCORCH.EXE: ZIP bad CRC: " +
                o.out.substr(o.out.find("bad CRC: ") + 9, o.out.find('\n') - o.out.find("bad CRC: ") - 9) +
                "\n");
  // The area whose directory is not there is named where every command
  // but --check names it.
  EXPECT_EQ(o.err, "orvanto: area 11 skipped: D:\\ARCHIVE\\ cannot be reached (" + root +
                       "/drive_d/ARCHIVE: no such directory)\n");
}

TEST_F(SampleBoard, CataloguingTakesTheDescriptionsOutOfTheArchives) {
  const BinaryOutcome o = Run({"--dry-run", "--catalog", "1"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("HOTFIX.LZH"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Hotfix for the upload processor, May 1996\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Star Trader 2.0"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("README.TXT      2,048"), std::string::npos) << o.out;
}

TEST_F(SampleBoard, EachTicTellsItsFilesSizeAndCrcAndNamesAMappedArea) {
  const std::string inbound = root + "/drive_c/SF/INBOUND/";
  std::map<std::string, std::string> tags;  // tag: the rest of its line
  std::istringstream cfg(Read(root + "/TICAREAS.CFG"));
  for (std::string line; std::getline(cfg, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << "CR LF";
    if (line[0] == ';') continue;
    tags[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
  }
  EXPECT_EQ(tags.size(), 3u);
  int tics = 0;
  for (const auto& entry : std::filesystem::directory_iterator(inbound)) {
    if (entry.path().extension() != ".TIC") continue;
    ++tics;
    std::map<std::string, std::string> keywords;
    std::istringstream tic(Read(entry.path()));
    for (std::string line; std::getline(tic, line);) {
      ASSERT_EQ(line.back(), '\r') << entry.path();
      line.pop_back();
      keywords[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    }
    const std::string bytes = Read(inbound + keywords["File"]);
    ASSERT_FALSE(bytes.empty()) << keywords["File"];
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lX",
                  crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    EXPECT_EQ(keywords["Crc"], crc) << entry.path();
    EXPECT_EQ(keywords["Size"], std::to_string(bytes.size())) << entry.path();
    EXPECT_EQ(tags.count(keywords["Area"]), 1u) << keywords["Area"];
    for (const char* k : {"Origin", "From", "Desc", "Path", "Seenby", "Pw"})
      EXPECT_FALSE(keywords[k].empty()) << k << " in " << entry.path();
  }
  EXPECT_EQ(tics, 3);
}

}  // namespace

// What the file echo delivered goes into its areas with the map the board
// holds, and INBOUND is empty of pairs afterwards.
TEST_F(SampleBoard, TheInboundIsTossedIntoItsAreas) {
  const BinaryOutcome o = Run({"--toss", "drive_c/SF/INBOUND"});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  for (const char* line : {"2\ttossed\tNODEDIFF.Z46\n", "3\ttossed\tDISKTOOL.ZIP\n",
                           "4\ttossed\tCHESS40.ZIP\n"})
    EXPECT_NE(o.out.find(line), std::string::npos) << o.out;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/drive_c/SF/INBOUND"))
    EXPECT_NE(entry.path().extension(), ".TIC") << entry.path();
}
