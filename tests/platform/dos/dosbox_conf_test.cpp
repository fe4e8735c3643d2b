#include "platform/dos/dosbox_conf.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dos_errors.h"
#include "platform/runtime_stop.h"
#include "support/host_builder.h"

namespace {

// "C=/srv/bbs D=/cd(cd)": the map a text gives, in mount order.
std::string MapText(const std::vector<DriveMount>& drives) {
  std::string text;
  for (const DriveMount& d : drives) {
    if (!text.empty()) text += ' ';
    text += std::string(1, d.letter) + "=" + d.host + (d.cd_rom ? "(cd)" : "");
  }
  return text;
}

class DosboxConf : public ::testing::Test {
 protected:
  void TearDown() override { SetMountedDrives({}); }
  HostBuilder host_;
};

}  // namespace

TEST(DosboxConfText, MountLinesOfTheAutoexecSection) {
  setenv("HOME", "/home/sysop", 1);
  struct Case {
    std::string conf;
    std::string map;
  } cases[] = {
      {"[autoexec]\nmount C /srv/bbs\n", "C=/srv/bbs"},
      {"[AutoExec]\r\nMOUNT c /srv/bbs/\r\nc:\r\n", "C=/srv/bbs"},
      {"[autoexec]\nmount c: /srv/bbs\n", "C=/srv/bbs"},
      {"  [ autoexec ]  \n   @mount c /srv/bbs  \n", "C=/srv/bbs"},
      {"[autoexec]\nZ:\\MOUNT.COM c /srv/bbs\nmount.com d /srv/d\n", "C=/srv/bbs D=/srv/d"},
      {"[autoexec]\nmount c \"/srv/my bbs\"\n", "C=/srv/my bbs"},
      {"[autoexec]\nmount d \"/media/cd rom\" -t cdrom -label BBSCD\n", "D=/media/cd rom(cd)"},
      {"[autoexec]\nmount -t CDROM -usecd 0 -ioctl e /mnt/cdrom\n", "E=/mnt/cdrom(cd)"},
      {"[autoexec]\nmount c /srv/bbs -freesize 1024 -label \"MY DISK\" -t dir\n", "C=/srv/bbs"},
      {"[autoexec]\nmount a /srv/floppy -t floppy\n", "A=/srv/floppy"},
      {"[autoexec]\nmount c bbs\nmount d ./cd\nmount e .\nmount f ../up\n",
       "C=/conf/bbs D=/conf/cd E=/conf F=/conf/../up"},
      {"[autoexec]\nmount c ~/bbs\nmount d ~\n", "C=/home/sysop/bbs D=/home/sysop"},
      // DOSBox takes the second word as the directory: unquoted blanks cut it.
      {"[autoexec]\nmount c /srv/my bbs\n", "C=/srv/my"},
      // A letter already mounted is refused; unmounting frees it again.
      {"[autoexec]\nmount c /one\nmount c /two\n", "C=/one"},
      {"[autoexec]\nmount c /one\nmount -u c\nmount c /two\n", "C=/two"},
      {"[autoexec]\nmount c /one\nmount d /cd -t cdrom\nmount -u d\n", "C=/one"},
      {"[autoexec]\nmount -t overlay c /overlay\nmount c /base\n", "C=/base"},
      // Lines that mount nothing.
      {"[autoexec]\nmount\nmount c\nmount cc /x\nmount 1 /x\nmount -t cdrom\nmount c /x -label\n", ""},
      {"[autoexec]\nimgmount d /srv/cd.iso -t iso\nrem mount c /x\necho mount c /x\n", ""},
      {"[autoexec]\n# mount c /commented\nmount d /d\n", "D=/d"},
      // Only the [autoexec] section counts, wherever it stands.
      {"mount c /before\n[sdl]\nmount d /sdl\n[autoexec]\nmount e /e\n[dosbox]\nmount f /f\n", "E=/e"},
      {"[autoexec]\nmount c /c\n[cpu]\ncycles=max\n[autoexec]\nmount d /d\n", "C=/c D=/d"},
      {"[autoexecx]\nmount c /c\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapText(ParseDosboxConf(c.conf, "/conf")), c.map) << c.conf;
}

// A host path cut short at a NUL would mount some other directory than the
// line names: such a line is a fault, and the text mounts nothing.
TEST(DosboxConfText, AMountLineHoldingANulIsAFaultNamedByItsNumber) {
  using namespace std::string_literals;
  struct Case {
    std::string conf;
    int nul_line;
    std::string map;
  } cases[] = {
      {"[autoexec]\nmount c /srv/bbs\nmount d /srv/cd\0/evil\n"s, 3, ""},
      {"[autoexec]\r\nmount c /srv/bbs\0\r\n"s, 2, ""},
      {"\n\n[autoexec]\n@MOUNT.COM\0 c /x\nmount d /d\n"s, 4, ""},
      {"[autoexec]\nmount \"/a\0b\" c\n"s, 2, ""},
      // Elsewhere a NUL changes nothing.
      {"[sdl]\nmount c /a\0b\n[autoexec]\nmount c /c\n"s, 0, "C=/c"},
      {"[autoexec]\necho a\0b\n# mount d /d\0\n\0mount e /e\nmount c /c\n"s, 0, "C=/c"},
  };
  for (const Case& c : cases) {
    int nul_line = 0;
    EXPECT_EQ(MapText(ParseDosboxConf(c.conf, "/conf", &nul_line)), c.map) << c.conf;
    EXPECT_EQ(nul_line, c.nul_line) << c.conf;
  }
}

// "~user" is that user's home; a home that is not known fails the mount,
// and a later line may take the letter.
TEST(DosboxConfText, HomesOfTildePaths) {
  struct passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  const std::string user = me->pw_name, home = me->pw_dir;
  const char* saved = std::getenv("HOME");
  const std::string saved_home = saved ? saved : "";
  struct Case {
    const char* home;  // $HOME, nullptr: unset
    std::string conf;
    std::string map;
  } cases[] = {
      {"/home/sysop", "mount c ~" + user + "/bbs\nmount d ~" + user + "\n",
       "C=" + home + "/bbs D=" + home},
      {"/home/sysop", "mount c \"~" + user + "/my bbs/\"\n", "C=" + home + "/my bbs"},
      {"/home/sysop", "mount c ~orvanto-no-such-user/bbs\nmount c /two\n", "C=/two"},
      {"/home/sysop", "mount c ~orvanto-no-such-user\nmount d /d\n", "D=/d"},
      {nullptr, "mount c ~/bbs\nmount c /two\nmount d ~\n", "C=/two"},
      {"", "mount c ~/bbs\nmount d ~" + user + "\n", "D=" + home},
  };
  for (const Case& c : cases) {
    if (c.home) setenv("HOME", c.home, 1);
    else unsetenv("HOME");
    EXPECT_EQ(MapText(ParseDosboxConf("[autoexec]\n" + c.conf, "/conf")), c.map) << c.conf;
  }
  if (saved) setenv("HOME", saved_home.c_str(), 1);
  else unsetenv("HOME");
}

// DOSBox mounts only a directory that is there: a mount of anything else
// fails and leaves its letter free.
TEST_F(DosboxConf, AMountOfNoDirectoryFailsAndALaterOneTakesTheLetter) {
  host_.UnmapDrive('C');
  host_.UnmapDrive('D');
  host_.MakeDir("bbs");
  host_.MakeDir("other");
  host_.WriteFile("plain.txt", "x");
  ASSERT_EQ(symlink("bbs", host_.HostPath("linked").c_str()), 0);
  ASSERT_EQ(symlink("gone", host_.HostPath("dangling").c_str()), 0);
  const std::string root = host_.root();
  struct Case {
    std::string conf;
    std::string c, d;  // the directories of C and D afterwards
  } cases[] = {
      {"mount c nowhere\nmount c bbs\n", root + "/bbs", ""},
      {"mount c plain.txt\nmount c bbs\n", root + "/bbs", ""},
      {"mount c dangling\nmount c bbs\n", root + "/bbs", ""},
      {"mount c linked\nmount c other\n", root + "/linked", ""},
      {"mount c bbs\nmount c other\n", root + "/bbs", ""},
      {"mount c nowhere\nmount -u c\nmount d nowhere -t cdrom\n", "", ""},
      {"mount d nowhere -t cdrom\nmount d other\n", "", root + "/other"},
  };
  for (const Case& c : cases) {
    host_.WriteFile("dosbox.conf", "[autoexec]\n" + c.conf);
    std::string error;
    ASSERT_EQ(LoadDosboxConf(host_.HostPath("dosbox.conf"), error), DosCode()) << error;
    EXPECT_EQ(DriveDirectory('C'), c.c) << c.conf;
    EXPECT_EQ(DriveDirectory('D'), c.d) << c.conf;
    EXPECT_FALSE(IsCdRomDrive('D')) << c.conf;
  }
}

TEST_F(DosboxConf, ItsDrivesMapDosPathsAndTheEnvironmentWins) {
  std::string c = host_.MapDrive('C', "bbs");
  host_.UnmapDrive('C');
  host_.UnmapDrive('D');
  host_.MakeDir("bbs/SF/FILES");
  host_.MakeDir("cdrom/DISC1");
  host_.MakeDir("conf");
  host_.WriteFile("conf/dosbox.conf",
                  "[sdl]\nfullscreen=false\n[autoexec]\nmount c ../bbs\nmount d " + host_.root() +
                      "/cdrom -t cdrom\nc:\ncd \\SF\nspitfire\n");
  std::string error = "stale";
  EXPECT_EQ(LoadDosboxConf(host_.root() + "/conf/dosbox.conf", error), DosCode());
  EXPECT_EQ(error, "");
  EXPECT_EQ(MapDosPath("c:\\sf\\files\\").host, host_.root() + "/conf/../bbs/SF/FILES");
  EXPECT_EQ(MapDosPath("D:\\DISC1\\X.ZIP").host, host_.root() + "/cdrom/DISC1/X.ZIP");
  EXPECT_TRUE(IsCdRomDrive('d'));
  EXPECT_TRUE(IsOnCdRomDrive("D:\\DISC1\\"));
  EXPECT_FALSE(IsCdRomDrive('C'));
  EXPECT_FALSE(IsOnCdRomDrive("C:\\SF\\"));
  EXPECT_EQ(MapDosPath("E:\\X").error, dos_error::kPathNotFound);

  // ORVANTO_DRIVE_<L> still wins, and a drive it maps is no CD-ROM drive.
  std::string elsewhere = host_.MapDrive('D', "copy");
  EXPECT_EQ(MapDosPath("D:\\X.ZIP").host, elsewhere + "/X.ZIP");
  EXPECT_FALSE(IsCdRomDrive('D'));
  host_.UnmapDrive('D');
  EXPECT_TRUE(IsCdRomDrive('D'));

  // A relative configuration path is taken from the current directory.
  host_.WriteFile("conf/other.conf", "[autoexec]\nmount c .\n");
  host_.Enter("conf");
  EXPECT_EQ(LoadDosboxConf("other.conf", error), DosCode());
  EXPECT_EQ(DriveDirectory('C'), host_.root() + "/conf");
  EXPECT_EQ(DriveDirectory('D'), "") << "a new configuration replaces the old map";
}

TEST_F(DosboxConf, AConfigurationThatCannotBeReadLeavesTheMapAsItWas) {
  host_.UnmapDrive('C');
  host_.MakeDir("bbs");
  const std::string bbs = host_.root() + "/bbs";
  host_.WriteFile("good.conf", "[autoexec]\nmount c bbs\n");
  std::string error;
  ASSERT_EQ(LoadDosboxConf(host_.root() + "/good.conf", error), DosCode());
  host_.MakeDir("folder.conf");
  host_.WriteFile("secret.conf", "[autoexec]\nmount c /elsewhere\n");
  chmod(host_.HostPath("secret.conf").c_str(), 0);
  struct Case {
    std::string path;
    DosCode code;
    std::string error;
  } cases[] = {
      {host_.root() + "/missing.conf", dos_error::kFileNotFound,
       "cannot open DOSBox configuration"},
      {host_.root() + "/nodir/dosbox.conf", dos_error::kFileNotFound,
       "cannot open DOSBox configuration"},
      {host_.root() + "/good.conf/x", dos_error::kPathNotFound, "cannot open DOSBox configuration"},
      {host_.root() + "/folder.conf", dos_error::kAccessDenied, "cannot open DOSBox configuration"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadDosboxConf(c.path, error), c.code) << c.path;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(DriveDirectory('C'), bbs);
  }
  if (geteuid() != 0) {
    EXPECT_EQ(LoadDosboxConf(host_.HostPath("secret.conf"), error), dos_error::kAccessDenied);
    EXPECT_EQ(DriveDirectory('C'), bbs);
  }
}

TEST_F(DosboxConf, AnOversizedOrNulConfigurationIsRefusedAndTheMapKept) {
  host_.UnmapDrive('C');
  host_.MakeDir("bbs");
  host_.MakeDir("other");
  const std::string bbs = host_.root() + "/bbs";
  std::string error;
  host_.WriteFile("good.conf", "[autoexec]\nmount c bbs\n");
  ASSERT_EQ(LoadDosboxConf(host_.HostPath("good.conf"), error), DosCode());
  // A mount line and a comment to the size.
  auto sized = [](std::size_t size) {
    std::string text = "[autoexec]\nmount c other\n";
    text.resize(size, '#');
    return text;
  };
  host_.WriteFile("limit.conf", sized(kDosboxConfMaxBytes));
  host_.WriteFile("over.conf", sized(kDosboxConfMaxBytes + 1));
  host_.WriteFile("nul.conf", std::string("[autoexec]\nmount c /srv/other\0/x\n", 33));
  struct Case {
    const char* file;
    DosCode code;
    std::string error;
  } cases[] = {
      {"over.conf", dos_error::kAccessDenied, "DOSBox configuration larger than 1 MB"},
      {"nul.conf", dos_error::kAccessDenied, "NUL byte in mount line 2 of DOSBox configuration"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadDosboxConf(host_.HostPath(c.file), error), c.code) << c.file;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(DriveDirectory('C'), bbs) << c.file;
  }
  EXPECT_EQ(LoadDosboxConf(host_.HostPath("limit.conf"), error), DosCode()) << error;
  EXPECT_EQ(DriveDirectory('C'), host_.root() + "/other");
}
