// The maintenance commands in the program's own code, where the fault seam
// reaches them: what they write never rests on a lookup that failed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "listing/entry_line.h"
#include "platform/seam/file_ops.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"
#include "support/journal_state.h"
#include "support/in_child.h"
#include "support/reader_stand_in.h"

namespace {

class MaintenanceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.MakeDir("C:\\ONE\\");
    host.WriteAreas({{"One", "C:\\ONE\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.Enter();
  }
  // Runs the command line in a child with file operation n failing (0:
  // none); its exit status. With trace, the kinds of the operations run go
  // there.
  static int RunFailingAt(long n, std::vector<std::string> args,
                          std::vector<FileOp>* trace = nullptr) {
    int pipe_fds[2];
    if (trace && pipe(pipe_fds) != 0) return -1;
    int status = InChild([&] {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      std::vector<char*> argv{const_cast<char*>("orvanto")};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::vector<FileOp> ops;
      file_faults::FailNth(n, Errno(EIO));
      if (trace) file_faults::Trace(&ops);
      int status = RunCommandLine(static_cast<int>(argv.size()) - 1, argv.data()).status;
      if (trace) {
        file_faults::Trace(nullptr);
        write(pipe_fds[1], ops.data(), ops.size() * sizeof(FileOp));
      }
      _exit(status);
    });
    if (trace) {
      close(pipe_fds[1]);
      FileOp op;
      while (read(pipe_fds[0], &op, sizeof op) == static_cast<ssize_t>(sizeof op))
        trace->push_back(op);
      close(pipe_fds[0]);
    }
    return status;
  }
  HostBuilder host;
};

// The new file's host name is not spelled as DOS shows it, so the
// catalogue looks it up in the directory's names. A read failing there
// leaves the area as it is: the file is never catalogued from a guess of
// where it is, which would lose the description its archive holds. No
// other read the program makes itself can cost the archive its
// description (the archive is read by its own helper).
TEST_F(MaintenanceCommands, TheCatalogueNeverDescribesAFileItCouldNotLookUp) {
  const std::string listing = "Banner\r\n" + EntryLine("OLD.ZIP", 5, "01-01-96", "Old") + "\r\n";
  const std::string dir = host.HostPath("C:\\ONE\\");
  auto reset = [&] {
    host.WriteFile("C:\\ONE\\SFFILES.BBS", listing);
    host.Remove("C:\\ONE\\SFFILES.BAK");
    host.WriteFile("C:\\ONE\\OLD.ZIP", "12345");
    ASSERT_TRUE(WriteArchive(dir + "/new.zip", "zip", {{"FILE_ID.DIZ", "A game\r\n"}}));
    // The listing just written is compared before it is replaced by its
    // bytes or by its times, as the clock has moved on or not: every run
    // the same way, so that operation n is the same one in each (and
    // each run the board's first, which makes its journal).
    SettleTimes({dir});
    StartWithoutJournal();
  };
  reset();
  std::vector<FileOp> trace;
  ASSERT_EQ(RunFailingAt(0, {"--catalog"}, &trace), 0);
  const std::string done = host.ReadFile("C:\\ONE\\SFFILES.BBS");
  ASSERT_NE(done.find("NEW.ZIP"), std::string::npos);
  ASSERT_NE(done.find("A game"), std::string::npos);
  int left_alone = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i] != FileOp::kRead) continue;
    const long n = static_cast<long>(i) + 1;
    reset();
    const int status = RunFailingAt(n, {"--catalog"});
    const std::string now = host.ReadFile("C:\\ONE\\SFFILES.BBS");
    // Catalogued in full, or left as it is and said so: a failed read is
    // never a clean run that did nothing.
    EXPECT_TRUE(status == 0 ? now == done : now == listing)
        << "read " << n << " failing: status " << status << "\n" << now;
    if (status == 1 && now == listing) ++left_alone;
  }
  EXPECT_GT(left_alone, 0);
}

// One archive reader describes the new files of every area of a run.
TEST_F(MaintenanceCommands, OneArchiveReaderDescribesTheWholeCatalogue) {
  host.MakeDir("C:\\TWO\\");
  host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}});
  for (const char* area : {"ONE", "TWO"}) {
    host.WriteFile(std::string("C:\\") + area + "\\SFFILES.BBS", "Banner\r\n");
    for (const char* name : {"A.ZIP", "B.ZIP"})
      ASSERT_TRUE(WriteArchive(host.HostPath(std::string("C:\\") + area + "\\") + "/" + name, "zip",
                               {{"FILE_ID.DIZ", std::string(area) + " " + name + "\r\n"}}));
  }
  CountingReader reader;
  ASSERT_EQ(RunFailingAt(0, {"--catalog"}), 0);
  EXPECT_EQ(reader.Starts(), 1);
  for (const char* area : {"ONE", "TWO"}) {
    const std::string listing = host.ReadFile(std::string("C:\\") + area + "\\SFFILES.BBS");
    for (const char* name : {"A.ZIP", "B.ZIP"})
      EXPECT_NE(listing.find(std::string(area) + " " + name), std::string::npos) << listing;
  }
}

// Purging rests on one read of the directory: a read failing anywhere
// leaves the listing whole and says so, or the purge is done in full.
TEST_F(MaintenanceCommands, APurgeNeverRestsOnADirectoryItCouldNotRead) {
  const std::string kept = EntryLine("HERE.ZIP", 5, "01-01-96", "Here") + "\r\n";
  const std::string listing = "Banner\r\n" + kept + EntryLine("GONE.ZIP", 5, "01-01-96", "Gone") + "\r\n";
  auto reset = [&] {
    host.WriteFile("C:\\ONE\\SFFILES.BBS", listing);
    host.Remove("C:\\ONE\\SFFILES.BAK");
    host.WriteFile("C:\\ONE\\HERE.ZIP", "12345");
    SettleTimes({host.HostPath("C:\\ONE\\")});
    StartWithoutJournal();
  };
  reset();
  std::vector<FileOp> trace;
  ASSERT_EQ(RunFailingAt(0, {"--purge-offline"}, &trace), 0);
  ASSERT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), "Banner\r\n" + kept);
  int left_alone = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i] != FileOp::kRead) continue;
    const long n = static_cast<long>(i) + 1;
    reset();
    const int status = RunFailingAt(n, {"--purge-offline"});
    const std::string now = host.ReadFile("C:\\ONE\\SFFILES.BBS");
    EXPECT_TRUE(status == 0 ? now == "Banner\r\n" + kept : now == listing)
        << "read " << n << " failing: status " << status << "\n" << now;
    if (status == 1 && now == listing) ++left_alone;
  }
  EXPECT_GT(left_alone, 0);
}

}  // namespace
