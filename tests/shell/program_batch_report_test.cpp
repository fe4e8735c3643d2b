// "/S" run unattended: what it could not sort is named on standard error
// and the exit code says so; nothing waits on a listing that never ends.
#include <gtest/gtest.h>

#include "support/host_builder.h"
#include "support/nonregular_files.h"
#include "support/program_harness.h"
#include "support/run_binary.h"

namespace {

// Each listing is written with Z ahead of A, so one that was never sorted cannot pass for a sorted
// one.
const std::string kZed = EntryLine("ZED.ZIP", 900, "01-02-94", "z");
const std::string kAlpha = EntryLine("ALPHA.ZIP", 512, "07-03-03", "a");

class BatchReportTest : public ProgramHarness {};

TEST_F(BatchReportTest, SkippedAreasAreNamedAndTheRunEndsWithOne) {
  MakeAreas(3);
  // Opening a FIFO for reading normally blocks until a writer turns up, so the run has to find out
  // what it is before reading it. Area 3 gets no listing at all and must not appear in the report.
  MakeFifo(host.HostPath("C:\\A1\\SFFILES.BBS"));
  host.WriteListing("C:\\A2\\SFFILES.BBS", {}, {kZed, kAlpha});
  EXPECT_EQ(Run("/s"), 1);
  EXPECT_EQ(report, "orvanto: area 1 skipped: C:\\A1\\SFFILES.BBS is not a regular file\n");
  // Area 2 comes after the skipped one, so its sorted text proves that the run went on.
  EXPECT_EQ(host.ReadFile("C:\\A2\\SFFILES.BBS"), kAlpha + "\r\n" + kZed + "\r\n");
  // The closing screen still stands.
  EXPECT_EQ(keys.last_cursor().row, 22);
}

TEST_F(BatchReportTest, AreasWithoutAListingStaySilent) {
  MakeAreas(2);
  host.WriteListing("C:\\A2\\SFFILES.BBS", {}, {kZed, kAlpha});
  EXPECT_EQ(Run("/S"), 0);
  EXPECT_EQ(report, "");
}

TEST(BatchReport, TheBinaryNamesAFifoAndADeviceOnStandardErrorAndGoesOn) {
  HostBuilder host;
  std::string drive = host.MapDrive('C');
  for (const char* dir : {"C:\\FIFO\\", "C:\\ZERO\\", "C:\\OK\\", "C:\\FREE\\"}) host.MakeDir(dir);
  host.WriteAreas({{"Fifo", "C:\\FIFO\\"},
                   {"Zero", "C:\\ZERO\\"},
                   {"Free", "C:\\FREE\\", false, true},
                   {"Ok", "C:\\OK\\"}});
  host.WriteNode("", "");
  MakeFifo(host.HostPath("C:\\FIFO\\SFFILES.BBS"));
  // Reading /dev/zero never meets an end of file, so a load that reads up to the end would not
  // return.
  MakeSymlink(host.HostPath("C:\\ZERO\\SFFILES.BBS"), "/dev/zero");
  host.WriteListing("C:\\OK\\SFFILES.BBS", {"Banner"}, {kZed, kAlpha});
  BinaryOutcome o = RunBinary(ORVANTO_BINARY, host.root(), {"/S"}, {"ORVANTO_DRIVE_C=" + drive});
  EXPECT_EQ(o.status, 1) << o.err;
  // The whole text is compared: areas are numbered from 1 by their place in the table, and Free,
  // third and without a listing, adds no line.
  EXPECT_EQ(o.err,
            "orvanto: area 1 skipped: C:\\FIFO\\SFFILES.BBS is not a regular file\n"
            "orvanto: area 2 skipped: C:\\ZERO\\SFFILES.BBS is not a regular file\n");
  EXPECT_EQ(host.ReadFile("C:\\OK\\SFFILES.BBS"), "Banner\r\n" + kAlpha + "\r\n" + kZed + "\r\n");
}

}  // namespace
