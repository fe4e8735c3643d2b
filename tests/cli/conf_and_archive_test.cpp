// The command line with a DOSBox configuration for its drives, and the
// catalogue taking the descriptions that come inside the archives.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "listing/entry_line.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

class ConfAndArchive : public ::testing::Test {
 protected:
  // Area 1 C:\ONE\ on a board whose drive C is mapped only by its DOSBox
  // configuration (the folder "board", relative to the configuration).
  void SetUp() override {
    host.MapDrive('C', "board");
    host.MakeDir("C:\\ONE\\");
    host.WriteAreas({{"One", "C:\\ONE\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.UnmapDrive('C');
    host.WriteFile("dosbox.conf", "[autoexec]\nmount c board\nmount d /nowhere -t cdrom\n");
  }

  // The real binary in the host directory; `environment` goes before it.
  Outcome Run(const std::string& environment, const std::string& args) {
    std::string command = "cd '" + host.root() + "' && env -u ORVANTO_DOSBOX_CONF " + environment +
                          " '" + ORVANTO_BINARY + "' " + args + " </dev/null >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = host.ReadFile("out.txt");
    o.err = host.ReadFile("err.txt");
    host.Remove("out.txt");
    host.Remove("err.txt");
    return o;
  }

  HostBuilder host;
};

const std::string kSep(1, kDescriptionSeparator);

}  // namespace

TEST_F(ConfAndArchive, TheConfigurationMapsTheDrivesFromTheOptionOrTheVariable) {
  host.WriteListing("board/ONE/SFFILES.BBS", {}, {EntryLine("GONE.ZIP", 10, "01-01-96", "Gone")});
  // Its one file gone and nothing else there: the area is seen, and looks
  // as a drive that is not mounted looks.
  const std::string finding =
      "1\tall-missing\tC:\\ONE\\\tnone of its 1 file is there; is its drive mounted?\n";
  // Without a configuration, drive C is not mapped: the board cannot be seen.
  Outcome none = Run("", "--check");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  struct Case {
    std::string environment, args;
  } cases[] = {
      {"", "--dosbox-conf dosbox.conf --check"},
      {"", "--dosbox-conf=" + host.root() + "/dosbox.conf --check"},
      {"ORVANTO_DOSBOX_CONF=dosbox.conf", "--check"},
      // The option wins over the variable.
      {"ORVANTO_DOSBOX_CONF=missing.conf", "--dosbox-conf dosbox.conf --check"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.environment, c.args);
    EXPECT_EQ(o.status, 1) << c.args << "\n" << o.err;
    EXPECT_EQ(o.out, finding) << c.environment << " " << c.args;
    EXPECT_EQ(o.err, "");
  }
}

// The configuration is part of the command: one that cannot be used is a
// line of the command line and status 2, for the screens started by the
// option as well, before anything else is done.
TEST_F(ConfAndArchive, AConfigurationThatCannotBeUsedIsAMistakeOfTheCommand) {
  host.MakeDir("folder.conf");
  host.WriteFile("big.conf", "[autoexec]\nmount c board\n" + std::string(1 << 20, '#'));
  host.WriteFile("nul.conf", std::string("[autoexec]\n\nmount c board\0/x\n", 29));
  const std::string root = host.root();
  struct Case {
    std::string environment, args, err;
  } cases[] = {
      {"", "--dosbox-conf missing.conf --check",
       "cannot open DOSBox configuration (" + root + "/missing.conf): file not found"},
      {"ORVANTO_DOSBOX_CONF=missing.conf", "--check",
       "cannot open DOSBox configuration (" + root + "/missing.conf): file not found"},
      {"", "--dosbox-conf missing.conf",
       "cannot open DOSBox configuration (" + root + "/missing.conf): file not found"},
      {"", "--dosbox-conf dosbox.conf/x --sort",
       "cannot open DOSBox configuration (" + root + "/dosbox.conf/x): path not found"},
      {"", "--dosbox-conf folder.conf --check",
       "cannot open DOSBox configuration (" + root + "/folder.conf)"},
      {"", "--dosbox-conf big.conf --catalog",
       "DOSBox configuration larger than 1 MB (" + root + "/big.conf)"},
      {"", "--dosbox-conf nul.conf --check",
       "NUL byte in mount line 3 of DOSBox configuration (" + root + "/nul.conf)"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.environment, c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.out, "") << c.args;
    EXPECT_EQ(o.err, "orvanto: " + c.err + "\n") << c.environment << " " << c.args;
  }
}

// A mount that DOSBox would refuse (no such directory, not a directory, no
// such user) leaves the letter to a later mount line.
TEST_F(ConfAndArchive, AFailedMountLeavesTheLetterToTheNextOne) {
  host.WriteListing("board/ONE/SFFILES.BBS", {}, {EntryLine("GONE.ZIP", 10, "01-01-96", "Gone")});
  host.WriteFile("plain.txt", "not a directory");
  host.WriteListing("other/ONE/SFFILES.BBS", {}, {});
  // The board as a path from the running user's home directory.
  struct passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  std::string home = me->pw_dir, from_home = "~" + std::string(me->pw_name);
  for (std::size_t i = 0; i < home.size(); ++i)
    if (home[i] == '/' && i + 1 < home.size()) from_home += "/..";
  from_home += host.root() + "/board";
  const std::string finding =
      "1\tall-missing\tC:\\ONE\\\tnone of its 1 file is there; is its drive mounted?\n";
  struct Case {
    std::string mounts;
    int status;
    std::string out;
  } cases[] = {
      {"mount c nowhere\nmount c board\n", 1, finding},
      {"mount c plain.txt\nmount c board\n", 1, finding},
      {"mount c \"" + from_home + "\"\n", 1, finding},
      {"mount c ~orvanto-no-such-user/ONE\nmount c board\n", 1, finding},
      // A mount that succeeds still keeps its letter.
      {"mount c other\nmount c board\n", 0, ""},
  };
  for (const Case& c : cases) {
    host.WriteFile("dosbox.conf", "[autoexec]\n" + c.mounts);
    Outcome o = Run("", "--dosbox-conf dosbox.conf --check");
    EXPECT_EQ(o.status, c.status) << c.mounts << o.err;
    EXPECT_EQ(o.out, c.out) << c.mounts;
    EXPECT_EQ(o.err, "") << c.mounts;
  }
}

TEST_F(ConfAndArchive, AnAreaOnTheConfigurationsCdRomDriveIsACdRomArea) {
  host.MakeDir("disc/FILES");
  host.WriteListing("disc/FILES/SFFILES.BBS", {}, {EntryLine("GONE.ZIP", 10, "01-01-96", "Gone")});
  host.WriteFile("dosbox.conf", "[autoexec]\nmount c board\nmount d disc -t cdrom\n");
  host.WriteAreas({{"One", "C:\\ONE\\"}, {"Disc", "D:\\FILES\\"}});
  const std::string before = host.ReadFile("disc/FILES/SFFILES.BBS");
  for (const char* command : {"--resize", "--purge-offline", "--catalog"}) {
    Outcome o = Run("", std::string("--dosbox-conf dosbox.conf ") + command + " 2");
    EXPECT_EQ(o.status, 1) << command;
    EXPECT_EQ(o.err, std::string("orvanto: area 2 is a CD-ROM area; ") + command + " leaves it alone\n");
    EXPECT_EQ(host.ReadFile("disc/FILES/SFFILES.BBS"), before) << command;
  }
  // The check still reads it; a drive that ORVANTO_DRIVE_D maps is no CD-ROM drive.
  EXPECT_EQ(Run("", "--dosbox-conf dosbox.conf --check 2").out,
            "2\tmissing\tGONE.ZIP\tD:\\FILES\\GONE.ZIP\n");
  // Its one file gone, nothing else there: purged only when told to.
  Outcome mapped = Run("ORVANTO_DRIVE_D=" + host.root() + "/disc",
                       "--dosbox-conf dosbox.conf --purge-offline --force 2");
  EXPECT_EQ(mapped.status, 0) << mapped.err;
  EXPECT_EQ(host.ReadFile("disc/FILES/SFFILES.BBS"), "");
}

TEST_F(ConfAndArchive, CatalogueTakesTheArchivesDescriptions) {
  host.MapDrive('C', "board");
  host.WriteSystem("C:\\SF\\", HostSystem{3});
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {"Banner"}, {});
  std::string dir = host.HostPath("C:\\ONE\\");
  ASSERT_TRUE(WriteArchive(dir + "/GAME.ZIP", "zip",
                           {{"FILE_ID.DIZ", "\xdb Super Game \xdb\r\nFour lines\r\nof text\r\nhere\r\n"},
                            {"GAME.EXE", "MZ"}}));
  ASSERT_TRUE(WriteArchive(dir + "/TOOLS.7Z", "7zip", {{"desc.sdi", "Tools\n"}}));
  ASSERT_TRUE(WriteArchive(dir + "/INNER.ZIP", "zip", {{"SUB/FILE_ID.DIZ", "Not this\r\n"}}));
  host.WriteFile("C:\\ONE\\README.TXT", "FILE_ID.DIZ\r\n");
  auto size = [&](const char* name) { return host.ReadFile(std::string("C:\\ONE\\") + name).size(); };

  Outcome o = Run("", "--catalog");
  ASSERT_EQ(o.status, 0) << o.err;
  std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  ASSERT_EQ(listing.substr(0, 8), "Banner\r\n");
  std::string date = listing.substr(8 + 23, 8);  // today, as the catalogue wrote it
  auto line = [&](const char* name, const std::string& description) {
    return EntryLine(name, size(name), date, description) + "\r\n";
  };
  // In the order the directory search gives them; compared as a set of lines.
  for (const std::string& expected :
       {line("GAME.ZIP", "\xdb Super Game \xdb" + kSep + "Four lines" + kSep + "of text"),
        line("TOOLS.7Z", "Tools"), line("INNER.ZIP", "[No Description Provided]"),
        line("README.TXT", "[No Description Provided]")})
    EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;
  EXPECT_EQ(listing.size(), 8u + line("GAME.ZIP", "\xdb Super Game \xdb" + kSep + "Four lines" +
                                                      kSep + "of text").size() +
                                line("TOOLS.7Z", "Tools").size() +
                                line("INNER.ZIP", "[No Description Provided]").size() +
                                line("README.TXT", "[No Description Provided]").size());
}

TEST_F(ConfAndArchive, CatalogueTakesTheDescriptionsOfEveryBbsEraFormat) {
  host.MapDrive('C', "board");
  host.WriteSystem("C:\\SF\\", HostSystem{3});
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {"Banner"}, {});
  std::string why;
  const std::vector<DescribedArchive> archives = WriteDescribedArchives(host.HostPath("C:\\ONE\\"), &why);
  ASSERT_FALSE(archives.empty()) << why;
  Outcome o = Run("", "--catalog");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string listing = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  const std::string date = listing.substr(8 + 23, 8);  // today, as the catalogue wrote it
  std::size_t expected_size = 8;
  for (const DescribedArchive& a : archives) {
    const std::string line =
        EntryLine(a.name, host.ReadFile("C:\\ONE\\" + a.name).size(), date, a.description) + "\r\n";
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    expected_size += line.size();
  }
  EXPECT_EQ(listing.size(), expected_size) << listing;
}
