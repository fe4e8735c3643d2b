// Writes the seed archives of the archive reader's fuzz target with the
// tests' own builders: each format the reader meets, with a FILE_ID.DIZ in
// another letter case, a DESC.SDI, or none, and a damaged one or two.
//
//   make_archive_seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/archive_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_archive_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir);
  const std::vector<ArchiveMember> diz = {{"file_id.diz", "A small game\r\nfor two\r\n"},
                                          {"GAME.EXE", "MZ\x90\x00 game"}};
  const std::vector<ArchiveMember> sdi = {{"DESC.SDI", "Tools\n"}, {"SUB", "", true},
                                          {"SUB/FILE_ID.DIZ", "Not this\r\n"}};
  const struct {
    const char* name;
    const char* format;
    ArchiveOptions options;
    const std::vector<ArchiveMember>& members;
  } written[] = {
      {"deflate.zip", "zip", {}, diz},
      {"stored.zip", "zip", {"", "zip:compression=store", ""}, sdi},
      {"crypt.zip", "zip", {"", "zip:encryption=zipcrypt", "secret"}, diz},
      {"solid.7z", "7zip", {}, diz},
      {"pax.tgz", "pax", {"gzip", "", ""}, sdi},
      {"ustar.tar.xz", "ustar", {"xz", "", ""}, diz},
      {"cpio.bz2", "cpio", {"bzip2", "", ""}, diz},
  };
  int failed = 0;
  for (const auto& w : written) {
    std::string why;
    if (!WriteArchive(dir + "/" + w.name, w.format, w.members, w.options, &why)) {
      std::fprintf(stderr, "make_archive_seeds: %s: %s\n", w.name, why.c_str());
      ++failed;
    }
  }
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  };
  put("stored.arc", StoredArcBytes(diz));
  put("stored.zoo", StoredZooBytes(sdi));
  put("lh0.lzh", StoredLzhBytes(diz));
  // Cut short and with a flipped byte: the readers' paths through damage.
  std::ifstream in(dir + "/deflate.zip", std::ios::binary);
  std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (zip.size() > 40) {
    put("cut.zip", zip.substr(0, zip.size() / 2));
    std::string flipped = zip;
    flipped[40] = static_cast<char>(flipped[40] ^ 0xff);
    put("flipped.zip", flipped);
  }
  // The lsar listing and test output the same target reads.
  put("listing.json",
      "{\"lsarFormatVersion\": 2, \"lsarContents\": [{\"XADFileName\": \"FILE_ID.DIZ\", "
      "\"XADIndex\": 0, \"XADFileSize\": 3, \"XADIsDirectory\": false}], \"lsarFormatName\": \"ARJ\"}");
  put("test.txt", "/dev/stdin: ARJ\nFILE_ID.DIZ... OK.\nGAME.EXE... Checksum failed!\n1 passed, 1 failed.\n");
  return failed == 0 ? 0 : 1;
}
