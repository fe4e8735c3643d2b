// Builds the sample board that `make run` opens: a believable Spitfire host
// with areas on two drives, a CD-ROM area, a free slot, a missing directory,
// banners, multi-line descriptions, unlisted files and a missing file, and
// real archives to look into: ZIPs with a FILE_ID.DIZ, an LZH with a
// DESC.SDI, a damaged ZIP, and TIC pairs arrived in an inbound folder with
// the TICAREAS.CFG that maps their areas.
//
//   make_sample_host <folder>
//
// The folder holds SFFAREA.DAT, sfnode.dat and CONFS.DAT; drive_c/ and
// drive_d/ are the host's C: and D:, mapped with ORVANTO_DRIVE_C/_D.

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/host_builder.h"

namespace {

struct SampleFile {
  const char* name;
  uint64_t size;
  const char* date;
  std::vector<std::string> description;  // lines joined by the separator
  bool on_disk = true;
  // Written as a real ZIP of these members (the listing gets its size), not
  // as a file of `size` bytes.
  std::vector<ArchiveMember> zip = {};
};

// Bytes that compress poorly, the same on every build.
std::string Filler(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

std::vector<ArchiveMember> Members(const std::string& diz, const std::string& program,
                                   std::size_t size) {
  return {{"FILE_ID.DIZ", diz}, {program, "MZ" + Filler(size, static_cast<unsigned>(size))}};
}

// A real ZIP at the DOS path; its size.
uint64_t WriteZip(HostBuilder& host, const std::string& dos_path,
                  const std::vector<ArchiveMember>& members) {
  std::string why;
  if (!WriteArchive(host.HostPath(dos_path), "zip", members, {}, &why)) {
    std::fprintf(stderr, "make_sample_host: %s: %s\n", dos_path.c_str(), why.c_str());
    std::exit(1);
  }
  return host.ReadFile(dos_path).size();
}

std::string Description(const std::vector<std::string>& lines) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += '\x02';
    joined += lines[i];
  }
  return joined;
}

void WriteArea(HostBuilder& host, const std::string& dir, const std::vector<std::string>& banner,
               const std::vector<SampleFile>& files, const std::string& listing = "") {
  host.MakeDir(dir);
  std::vector<std::string> entries;
  for (const SampleFile& f : files) {
    uint64_t size = f.size;
    const std::string name = f.name;
    if (!f.zip.empty()) {
      size = WriteZip(host, dir + f.name, f.zip);
    } else if (f.on_disk && name.size() > 4 && name.substr(name.size() - 4) == ".ZIP") {
      // Every ZIP a real one, its description inside it as FILE_ID.DIZ.
      std::string diz;
      for (const std::string& line : f.description) diz += line + "\r\n";
      const std::size_t body = static_cast<std::size_t>(std::min<uint64_t>(f.size / 8, 24000));
      size = WriteZip(host, dir + f.name, Members(diz, name.substr(0, name.size() - 4) + ".EXE", body));
    } else if (f.on_disk) {
      host.MakeSizedFile(dir + f.name, f.size);
    }
    entries.push_back(EntryLine(f.name, size, f.date, Description(f.description)));
  }
  host.WriteListing(listing.empty() ? dir + "SFFILES.BBS" : listing, banner, entries);
}

std::vector<std::string> Banner(const std::string& title) {
  std::string rule(60, '\xC4');
  return {rule, "  " + title, rule};
}

// A TIC file (FTS-5006) for the file beside it: its keywords one a line,
// CR LF, the CRC-32 and size of the file as it arrived.
std::string Tic(const std::string& area, const std::string& file, const std::string& bytes,
                const std::string& desc, const std::string& password) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lX",
                crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  const std::string lines[] = {
      "Area " + area,
      "Origin 1:234/5",
      "From 1:234/5",
      "To Dana Whitfield, 1:234/77",
      "File " + file,
      "Desc " + desc,
      "Size " + std::to_string(bytes.size()),
      "Crc " + std::string(crc),
      "Created by TICK 2.1",
      "Path 1:234/5 832334400 Fri May 17 12:00:00 1996 UTC",
      "Seenby 1:234/5",
      "Seenby 1:234/77",
      "Pw " + password,
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Files that came in from a file echo: each archive with its TIC, and the
// map of echo tags to the board's areas (TAG AREA [PASSWORD]) in the host
// directory, where --toss looks for it.
void WriteInbound(HostBuilder& host) {
  const std::string dir = "C:\\SF\\INBOUND\\";
  host.MakeDir(dir);
  struct Arrival {
    const char* tic;
    const char* area;
    const char* file;
    const char* desc;
    const char* password;
    std::vector<ArchiveMember> zip;
  } arrivals[] = {
      {"TK000001.TIC", "NODELIST", "NODEDIFF.Z46", "FidoNet nodelist difference, day 046", "FIDO",
       {{"NODEDIFF.046", ";A FidoNet Nodelist difference for day 046\r\n" + Filler(3000, 46)}}},
      {"TK000002.TIC", "SHAREUTL", "DISKTOOL.ZIP", "Disk tools for DOS 6 - format, verify, copy",
       "SECRET", Members("Disk tools for DOS 6\r\nformat, verify, copy\r\n", "DT.EXE", 12000)},
      {"TK000003.TIC", "SHAREGAM", "CHESS40.ZIP", "Chess 4.0 - play against the machine", "SECRET",
       Members("Chess 4.0\r\nplay against the machine\r\n", "CHESS.EXE", 20000)},
  };
  for (const Arrival& a : arrivals) {
    const std::string path = dir + a.file;
    WriteZip(host, path, a.zip);
    host.WriteFile(dir + a.tic, Tic(a.area, a.file, host.ReadFile(path), a.desc, a.password));
  }
  host.WriteFile("TICAREAS.CFG",
                 "; File echo tags and the areas their files go to: TAG AREA [PASSWORD]\r\n"
                 "NODELIST 2\r\n"
                 "SHAREUTL 3 SECRET\r\n"
                 "SHAREGAM 4 SECRET\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_host <folder>\n");
    return 2;
  }
  HostBuilder host(argv[1]);
  host.MapDrive('C', "drive_c");
  host.MapDrive('D', "drive_d");

  host.WriteAreas({
      {"New Uploads", "C:\\SF\\FILES\\UPLOADS\\"},
      {"Communications", "C:\\SF\\FILES\\COMM\\"},
      {"Utilities", "C:\\SF\\FILES\\UTIL\\"},
      {"Games - Shareware", "D:\\GAMES\\"},
      {"Graphics and Viewers", "D:\\GFX\\"},
      {"Programming", "C:\\SF\\FILES\\PROG\\"},
      {"BBS Doors", "C:\\SF\\FILES\\DOORS\\"},
      {"Text Files", "D:\\TEXT\\"},
      {"Simtel CD-ROM Disc 1", "E:\\SIMTEL\\", true},
      {"Old Uploads", "C:\\SF\\FILES\\OLD\\", false, true},
      {"Archive (removed disk)", "D:\\ARCHIVE\\"},
      {"Sysop Only", "C:\\SF\\FILES\\SYSOP\\"},
      {"Virus Scanners", "C:\\SF\\FILES\\SCAN\\"},
  });
  host.WriteNode("C:\\SF\\", "C:\\SF\\CDLISTS\\");
  HostSystem system;
  system.line_count = 5;
  system.sysop = "Dana Whitfield";
  system.uploader = 1;
  host.MakeDir("C:\\SF\\");
  host.WriteSystem("C:\\SF\\", system);
  host.WriteConfs({1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});

  WriteArea(
      host, "C:\\SF\\FILES\\UPLOADS\\", Banner("New Uploads - files received this month"),
      {
          {"TELIX351.ZIP",
           412816,
           "11-02-96",
           {"Telix 3.51 - the classic DOS comm program", "Zmodem, scripts, dialing directory"},
           true,
           Members("Telix 3.51 - the classic DOS comm program\r\n"
                   "Zmodem, scripts, dialing directory\r\n",
                   "TELIX.EXE", 40000)},
          {"PKZ204G.EXE", 202574, "02-01-93", {"PKZIP 2.04g - the archiver everyone uses"}},
          {"QMODEM5.ZIP", 1047922, "06-14-95", {"Qmodem Pro 1.5 demo"}},
          {"TDRAW463.ZIP",
           318744,
           "09-30-95",
           {"TheDraw 4.63 ANSI screen editor", "Fonts included"}},
          {"ARJ241A.EXE", 233401, "07-21-94", {"ARJ 2.41a archiver"}},
          {"LIST95.ZIP", 105322, "03-03-95", {"LIST 9.5 by Vernon Buerg"}},
          {"4DOS60.ZIP", 690114, "12-24-96", {"4DOS 6.0 command interpreter", "Full docs"}},
          {"SHEZ108.ZIP", 181200, "05-05-96", {"SHEZ archive shell"}},
          {"DSZ0920.ZIP", 88112, "09-20-95", {"DSZ Zmodem driver"}},
          {"UUCODE.ZIP", 18220, "01-15-97", {"UUencode/UUdecode for DOS"}},
          {"TSRCOM.ZIP", 52017, "08-08-94", {"TSR utilities - mark and release"}},
          {"VPIC60.ZIP", 271140, "10-10-95", {"VPIC 6.0 image viewer"}},
          {"FDISKIT.ZIP", 44211, "04-01-96", {"Partition table tools"}},
          {"CMOSRAM.ZIP", 12988, "02-29-96", {"Save and restore CMOS settings"}},
          {"GOLDED.ZIP", 402210, "11-11-96", {"GoldED mail reader", "For FidoNet points"}},
          {"BNU170.ZIP", 77414, "06-06-95", {"BNU FOSSIL driver 1.70"}},
          {"X00V124.ZIP", 66900, "03-17-94", {"X00 FOSSIL driver"}},
          {"LOSTFILE.ZIP", 31337, "01-01-97", {"This one is listed but gone from disk"}, false},
      });
  // Unlisted files waiting to be catalogued: archives with their own
  // descriptions (F8 and --catalog take them), and a text file.
  WriteZip(host, "C:\\SF\\FILES\\UPLOADS\\NEWGAME.ZIP",
           Members("\xDB\xDB Star Trader 2.0 \xDB\xDB\r\nA space trading game for one to four\r\n"
                   "players, with saved games and a hall of fame\r\n",
                   "TRADER.EXE", 60000));
  host.WriteFile("C:\\SF\\FILES\\UPLOADS\\HOTFIX.LZH",
                 StoredLzhBytes({{"DESC.SDI", "Hotfix for the upload processor, May 1996\r\n"},
                                 {"HOTFIX.COM", Filler(9000, 9)}}));
  host.MakeSizedFile("C:\\SF\\FILES\\UPLOADS\\README.TXT", 2048);

  WriteArea(host, "C:\\SF\\FILES\\COMM\\", Banner("Communications programs"),
            {
                {"TELEMATE.ZIP", 502311, "04-12-95", {"Telemate 4.20 comm program"}},
                {"BGFAX.ZIP",
                 301122,
                 "07-07-96",
                 {"BGFAX fax receiving for BBSes", "Works with most class 2 modems"}},
                {"MINICOM.ZIP", 99120, "02-02-96", {"Terminal program"}},
            });
  WriteArea(host, "C:\\SF\\FILES\\UTIL\\", Banner("Utilities"),
            {
                {"DUSTY.ZIP", 19210, "01-20-96", {"Disk cleanup utility"}},
                {"NCD.ZIP", 48112, "05-18-95", {"Change directory by name"}},
                {"CACHE.ZIP", 27000, "12-12-95", {"Disk cache"}},
                {"MY-TOOL.ZIP", 512, "03-08-96", {"A name with a hyphen"}},
            });
  WriteArea(host, "D:\\GAMES\\", Banner("Shareware games"),
            {
                {"DOOM19S.ZIP",
                 2394717,
                 "05-25-95",
                 {"DOOM shareware 1.9", "Episode one: Knee-Deep in the Dead"}},
                {"KEEN4.ZIP", 621010, "12-15-91", {"Commander Keen 4"}},
                {"SCORCH.ZIP", 301188, "06-01-92", {"Scorched Earth"}, true,
                 Members("Scorched Earth\r\n", "SCORCH.EXE", 30000)},
                {"WOLF3D.ZIP", 707112, "05-05-92", {"Wolfenstein 3D shareware"}},
            });
  WriteArea(host, "D:\\GFX\\", {}, {{"CSHOW.ZIP", 220110, "09-09-94", {"CompuShow viewer"}}});
  WriteArea(host, "C:\\SF\\FILES\\PROG\\", Banner("Programming"),
            {
                {"TP7DEMO.ZIP", 801100, "10-27-92", {"Pascal examples", "Units and CRT tricks"}},
                {"NASM098.ZIP", 300012, "08-08-97", {"Netwide Assembler 0.98"}},
            });
  WriteArea(host, "C:\\SF\\FILES\\DOORS\\", Banner("BBS doors"),
            {
                {"LORD407.ZIP", 401920, "03-19-96", {"Legend of the Red Dragon 4.07"}},
                {"TW2002.ZIP", 512000, "11-30-95", {"TradeWars 2002"}},
            });
  WriteArea(host, "D:\\TEXT\\", Banner("Text files"), {});
  host.MakeDir("C:\\SF\\CDLISTS\\");
  WriteArea(host, "C:\\SF\\CDLISTS\\", Banner("Simtel CD-ROM, disc 1"),
            {
                {"ZOO210.ZIP", 91234, "04-04-93", {"Zoo archiver"}, false},
                {"LHA213.EXE", 39811, "02-02-92", {"LHA 2.13"}, false},
            },
            "C:\\SF\\CDLISTS\\SFFILES.9");
  host.MakeDir("C:\\SF\\FILES\\OLD\\");
  WriteArea(host, "C:\\SF\\FILES\\SYSOP\\", Banner("Sysop only"),
            {{"USERS.BAK", 65536, "12-01-96", {"Backup of the user base"}}});
  WriteArea(host, "C:\\SF\\FILES\\SCAN\\", Banner("Virus scanners"),
            {{"SCAN250.ZIP", 400100, "09-01-96", {"McAfee SCAN 2.50"}}});

  // An upload damaged on its way: a byte of its data turned over, so that
  // --test finds its CRC wrong.
  {
    const std::string path = "D:\\GAMES\\SCORCH.ZIP";
    std::string bytes = host.ReadFile(path);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
    host.WriteFile(path, bytes);
  }
  WriteInbound(host);

  host.Keep();
  std::printf("sample host built in %s\n", argv[1]);
  return 0;
}
