// A path in the host's records that holds terminal controls reaches the
// terminal only as visible glyphs, also in the run-time stop's line.
#include <gtest/gtest.h>

#include "support/host_builder.h"
#include "support/nonregular_files.h"
#include "support/pty_terminal.h"

namespace {

TEST(HostilePath, TheRunTimeStopsLineShowsItsControlBytes) {
  HostBuilder host;
  std::string drive = host.MapDrive('C');
  // Would set the clipboard and clear the screen if sent raw.
  const std::string dir = "C:\\E\x1b]52;c;SGk=\x07\x1b[2J\\";
  host.MakeDir(dir);
  host.WriteAreas({{"Trap", dir}});
  host.WriteNode("", "");
  // A FIFO as the listing: opening the area stops with 5.
  MakeFifo(host.HostPath(dir + "SFFILES.BBS"));
  PtyTerminal term;
  ASSERT_TRUE(term.Start(ORVANTO_BINARY, {}, host.root(), {"ORVANTO_DRIVE_C=" + drive}));
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  term.Send("\r");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 5);
  EXPECT_TRUE(term.CookedMode());
  const std::string& out = term.output();
  EXPECT_EQ(out.find("\x1b]52"), std::string::npos);
  std::size_t report = out.find("Runtime error 5: cannot open C:\\E");
  ASSERT_NE(report, std::string::npos) << term.Dump();
  std::string line = out.substr(report, out.find('\n', report) - report);
  EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
  EXPECT_EQ(line.rfind("Runtime error 5: cannot open C:\\E\u2190]52;c;SGk=\u2022\u2190[2J\\SFFILES.BBS (", 0),
            0u)
      << line;
}

}  // namespace
