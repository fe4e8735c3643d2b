// Builds the sample board that `make run` opens: a believable Spitfire host
// with areas on two drives, a CD-ROM area, a free slot, a missing directory,
// banners, multi-line descriptions, unlisted files and a missing file.
//
//   make_sample_host <folder>
//
// The folder holds SFFAREA.DAT, sfnode.dat and CONFS.DAT; drive_c/ and
// drive_d/ are the host's C: and D:, mapped with ORVANTO_DRIVE_C/_D.

#include <cstdio>
#include <string>
#include <vector>

#include "support/host_builder.h"

namespace {

struct SampleFile {
  const char* name;
  uint64_t size;
  const char* date;
  std::vector<std::string> description;  // lines joined by the separator
  bool on_disk = true;
};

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
    entries.push_back(EntryLine(f.name, f.size, f.date, Description(f.description)));
    if (f.on_disk) host.MakeSizedFile(dir + f.name, f.size);
  }
  host.WriteListing(listing.empty() ? dir + "SFFILES.BBS" : listing, banner, entries);
}

std::vector<std::string> Banner(const std::string& title) {
  std::string rule(60, '\xC4');
  return {rule, "  " + title, rule};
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
           {"Telix 3.51 - the classic DOS comm program", "Zmodem, scripts, dialing directory"}},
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
  // Unlisted files waiting to be catalogued.
  host.MakeSizedFile("C:\\SF\\FILES\\UPLOADS\\NEWGAME.ZIP", 153600);
  host.MakeSizedFile("C:\\SF\\FILES\\UPLOADS\\README.TXT", 2048);
  host.MakeSizedFile("C:\\SF\\FILES\\UPLOADS\\HOTFIX.ARJ", 9120);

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
                {"SCORCH.ZIP", 301188, "06-01-92", {"Scorched Earth"}},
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

  host.Keep();
  std::printf("sample host built in %s\n", argv[1]);
  return 0;
}
