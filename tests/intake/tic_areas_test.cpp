#include "intake/tic_areas.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dos/dos_path.h"
#include "platform/seam/file_ops.h"
#include "records/area_table.h"
#include "support/scratch_dir_test.h"

namespace {

// "TAG>AREA[/PASSWORD]@LINE ..." for a table to compare.
std::string Routes(const TicAreaMap& map) {
  std::string s;
  for (const TicAreaRoute& r : map.routes()) {
    if (!s.empty()) s += ' ';
    s += r.tag + ">" + std::to_string(r.area);
    if (!r.password.empty()) s += "/" + r.password;
    s += "@" + std::to_string(r.line);
  }
  return s;
}

// A board of 5 areas, area 4 on a CD-ROM.
std::string FiveAreas(int number) {
  if (number > 5) return "there is no area " + std::to_string(number);
  if (number == 4) return "area 4 is a CD-ROM area";
  return "";
}

}  // namespace

TEST(TicAreas, OneLinePerEchoCommentsAndBlanksPassedOver) {
  struct Case {
    std::string text;
    std::string routes;
  } cases[] = {
      {"", ""},
      {"FIDONEWS 1\n", "FIDONEWS>1@1"},
      {"FIDONEWS 1 SeCrEt\r\nNODEDIFF 002\r\n", "FIDONEWS>1/SeCrEt@1 NODEDIFF>2@2"},
      {"; the board's echoes\n# and more\n\n   \t\n  ; indented\nA 1\n\r\n\tB\t3  PW  \n",
       "A>1@6 B>3/PW@8"},
      {"A 1\nB 2", "A>1@1 B>2@2"},
      // A Ctrl-Z ends the text, as a DOS editor leaves it.
      {"A 1\r\n\x1a", "A>1@1"},
      // Code page 437 bytes in a tag or password are kept.
      {"\x8e\x84 1 p\x81\n", "\x8e\x84>1/p\x81@1"},
  };
  for (const Case& c : cases) {
    TicAreasReading reading = ParseTicAreas(c.text, FiveAreas);
    ASSERT_TRUE(reading.ok()) << c.text << " -> " << reading.error->message;
    EXPECT_EQ(Routes(reading.map), c.routes) << c.text;
  }
}

TEST(TicAreas, TagsAreFoundInAnyLetterCase) {
  TicAreasReading reading = ParseTicAreas("FidoNews 1\nnodediff 2 pw\n", nullptr);
  ASSERT_TRUE(reading.ok());
  ASSERT_NE(reading.map.Find("FIDONEWS"), nullptr);
  EXPECT_EQ(reading.map.Find("fidonews")->area, 1);
  ASSERT_NE(reading.map.Find("NodeDiff"), nullptr);
  EXPECT_EQ(reading.map.Find("NodeDiff")->password, "pw");
  EXPECT_EQ(reading.map.Find("FIDONEWS2"), nullptr);
  EXPECT_EQ(reading.map.Find(""), nullptr);
}

TEST(TicAreas, AFaultyLineRefusesTheMapWithItsNumber) {
  struct Case {
    std::string text;
    int line;
    std::string message;
  } cases[] = {
      {"A 1\nB\n", 2, "not a line TAG AREA [PASSWORD]"},
      {"A 1\r\n\r\nB 2 PW MORE\r\n", 3, "not a line TAG AREA [PASSWORD]"},
      {"A 1 ; a comment after the line\n", 1, "not a line TAG AREA [PASSWORD]"},
      {"A one\n", 1, "the area is not an area number"},
      {"A 0\n", 1, "the area is not an area number"},
      {"A -1\n", 1, "the area is not an area number"},
      {"A 1x\n", 1, "the area is not an area number"},
      {"A 99999999999999999999\n", 1, "the area is not an area number"},
      {"A 32768\n", 1, "the area is not an area number"},
      {"A 1\n;\nB 2\na 3\n", 4, "the tag is given already on line 1"},
      {"FidoNews 1\nFIDONEWS 2\n", 2, "the tag is given already on line 1"},
      {"A 1\nB 6\n", 2, "there is no area 6"},
      {"A 4\n", 1, "area 4 is a CD-ROM area"},
      {"A\x1b[2J 1\n", 1, "control byte in the line"},
      {"A 1 P\rW\n", 1, "control byte in the line"},
      {std::string("A 1\nB 2") + '\0' + "\n", 2, "NUL byte in the line"},
      // The first fault is the one reported.
      {"A 9\nB\n", 1, "there is no area 9"},
  };
  for (const Case& c : cases) {
    TicAreasReading reading = ParseTicAreas(c.text, FiveAreas);
    ASSERT_FALSE(reading.ok()) << c.text;
    EXPECT_EQ(reading.error->line, c.line) << c.text;
    EXPECT_EQ(reading.error->message, c.message) << c.text;
    EXPECT_TRUE(reading.map.routes().empty()) << c.text;
  }
}

TEST(TicAreas, ErrorTextNamesTheFileAndTheLine) {
  EXPECT_EQ(TicAreasErrorText("TICAREAS.CFG", {3, "there is no area 6"}),
            "TICAREAS.CFG:3: there is no area 6");
  EXPECT_EQ(TicAreasErrorText("/etc/orvanto/tic.cfg", {0, "larger than 1 MiB"}),
            "/etc/orvanto/tic.cfg: larger than 1 MiB");
}

TEST(TicAreas, TheAreaTableSaysWhichAreasTakeFiles) {
  std::vector<FileArea> saved = AreaTable;
  AreaTable.assign(4, FileArea{});
  AreaTable[0].path = "C:\\FILES\\";
  AreaTable[1].path = "C:\\CDLISTS\\";
  AreaTable[1].cd_rom = 1;
  AreaTable[2].path = "C:\\MORE\\";
  // On a drive a DOSBox configuration mounts as a CD-ROM.
  AreaTable[3].path = "D:\\FILES\\";
  SetMountedDrives({{'D', "/media/cd", true}});
  EXPECT_EQ(TicAreaProblemInTable(1), "");
  EXPECT_EQ(TicAreaProblemInTable(2), "area 2 is a CD-ROM area");
  EXPECT_EQ(TicAreaProblemInTable(3), "");
  EXPECT_EQ(TicAreaProblemInTable(4), "area 4 is a CD-ROM area");
  EXPECT_EQ(TicAreaProblemInTable(5), "there is no area 5");
  SetMountedDrives({});
  EXPECT_EQ(TicAreaProblemInTable(0), "there is no area 0");
  TicAreasReading reading = ParseTicAreas("A 1\nB 3\nC 2\n", TicAreaProblemInTable);
  ASSERT_FALSE(reading.ok());
  EXPECT_EQ(TicAreasErrorText(kTicAreasFileName, *reading.error),
            "TICAREAS.CFG:3: area 2 is a CD-ROM area");
  AreaTable = saved;
}

class TicAreasFile : public ScratchDirTest {};

TEST_F(TicAreasFile, ReadFromTheFile) {
  host.WriteFile(dir + "TICAREAS.CFG", "; echoes\r\nFIDONEWS 2 PW\r\n");
  TicAreasReading reading = ReadTicAreas(dir + "TICAREAS.CFG", FiveAreas);
  ASSERT_TRUE(reading.ok()) << reading.error->message;
  EXPECT_EQ(Routes(reading.map), "FIDONEWS>2/PW@2");
}

TEST_F(TicAreasFile, AFileThatCannotBeReadIsOneErrorForTheWholeFile) {
  host.MakeDir(dir + "DIR.CFG");
  host.WriteFile(dir + "BIG.CFG", std::string(kTicAreasMaxBytes + 1, ';'));
  host.WriteFile(dir + "OK.CFG", "A 1\n");
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {"GONE.CFG", "cannot be read (No such file or directory)"},
      {"DIR.CFG", "not a regular file"},
      {"BIG.CFG", "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    TicAreasReading reading = ReadTicAreas(dir + c.name, FiveAreas);
    ASSERT_FALSE(reading.ok()) << c.name;
    EXPECT_EQ(reading.error->line, 0) << c.name;
    EXPECT_EQ(reading.error->message, c.message) << c.name;
  }
  file_faults::FailEvery(FileOp::kRead, Errno(EIO));
  TicAreasReading reading = ReadTicAreas(dir + "OK.CFG", FiveAreas);
  ASSERT_FALSE(reading.ok());
  EXPECT_EQ(reading.error->message, "cannot be read (Input/output error)");
  EXPECT_TRUE(reading.map.routes().empty());
}
