// The command line with a DOSBox configuration for its drives, and the
// catalogue taking the descriptions that come inside the archives.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
  const std::string finding = "1\tmissing\tGONE.ZIP\tC:\\ONE\\GONE.ZIP\n";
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

TEST_F(ConfAndArchive, AConfigurationThatCannotBeReadIsTheDosError) {
  for (const char* environment : {"", "ORVANTO_DOSBOX_CONF=missing.conf"}) {
    std::string args = *environment ? "--check" : "--dosbox-conf missing.conf --check";
    Outcome o = Run(environment, args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "Runtime error 2: cannot open DOSBox configuration (" + host.root() +
                         "/missing.conf)\n");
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
  Outcome mapped = Run("ORVANTO_DRIVE_D=" + host.root() + "/disc", "--dosbox-conf dosbox.conf --purge-offline 2");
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
