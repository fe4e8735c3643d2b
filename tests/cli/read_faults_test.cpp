// The commands that only read, with a look at the disk failing under them:
// a directory or a file that could not be read is said, and the run is
// never taken for a clean one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/seam/file_ops.h"
#include "support/host_builder.h"
#include "support/in_child.h"

namespace {

struct FaultedRun {
  int status = -1;
  std::string out, err;
  std::vector<FileOp> trace;  // the kinds of the operations, in order
};

class ReadFaults : public ::testing::Test {
 protected:
  // Area 1 with a finding of most kinds, area 2 with a copy of one of its
  // files.
  void SetUp() override {
    drive = host.MapDrive('C');
    host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.WriteListing("C:\\ONE\\SFFILES.BBS", {"Banner"},
                      {EntryLine("HERE.ZIP", 4096, "01-01-96", "There"),
                       EntryLine("GONE.ZIP", 10, "01-01-96", "Missing"), "a stray line",
                       EntryLine("TWICE.ZIP", 4096, "01-01-96", "Twice")});
    host.WriteFile("C:\\ONE\\HERE.ZIP", std::string(4096, 'h'));
    host.WriteFile("C:\\ONE\\TWICE.ZIP", std::string(4096, 't'));
    host.WriteFile("C:\\ONE\\NEW.ZIP", std::string(4096, 'h'));
    host.WriteFile("C:\\ONE\\long name.zip", "x");
    // As a killed ORVANTO leaves it: its lock free.
    host.WriteFile("C:\\ONE\\.orvanto-move-999999-1", "partial");
    host.WriteListing("C:\\TWO\\SFFILES.BBS", {},
                      {EntryLine("TWICE.ZIP", 4096, "01-01-96", "Again")});
    host.WriteFile("C:\\TWO\\TWICE.ZIP", std::string(4096, 't'));
    // Every run makes the same operations in the same order: the files a
    // run's output goes to are there before the times settle.
    for (const char* name : {"run.out", "run.err", "run.trace"}) host.WriteFile(name, "");
    SettleTimes({host.HostPath("C:\\ONE\\"), host.HostPath("C:\\TWO\\"), drive, host.root()});
    host.Enter();
  }

  // The command line run in a child with file operation n failing with
  // EIO (0: none), what it prints captured.
  FaultedRun RunFailingAt(long n, std::vector<std::string> args) {
    const std::string out_path = host.root() + "/run.out", err_path = host.root() + "/run.err";
    const std::string trace_path = host.root() + "/run.trace";
    FaultedRun run;
    run.status = InChild([&] {
      dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      std::vector<char*> argv{const_cast<char*>("orvanto")};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::vector<FileOp> ops;
      file_faults::FailNth(n, Errno(EIO));
      file_faults::Trace(&ops);
      const int status = RunCommandLine(static_cast<int>(argv.size()) - 1, argv.data()).status;
      file_faults::Trace(nullptr);
      std::fflush(nullptr);
      const int trace = open(trace_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (write(trace, ops.data(), ops.size() * sizeof(FileOp)) < 0) _exit(99);
      _exit(status);
    });
    run.out = host.ReadFile(out_path);
    run.err = host.ReadFile(err_path);
    const std::string ops = host.ReadFile(trace_path);
    run.trace.resize(ops.size() / sizeof(FileOp));
    std::copy(ops.begin(), ops.begin() + static_cast<long>(run.trace.size() * sizeof(FileOp)),
              reinterpret_cast<char*>(run.trace.data()));
    return run;
  }

  // Fails every open, read and look at a file's status the command makes
  // in turn. Each run gives what a run without the fault gives, or says
  // what it could not read (a finding, or a line on standard error) and
  // ends with a status other than 0. Answers the outputs of the runs.
  std::set<std::string> ExpectNoQuietRun(const std::vector<std::string>& args) {
    std::set<std::string> outs;
    const FaultedRun clean = RunFailingAt(0, args);
    EXPECT_EQ(clean.err, "") << args[0];
    for (std::size_t i = 0; i < clean.trace.size(); ++i) {
      const FileOp op = clean.trace[i];
      if (op != FileOp::kOpen && op != FileOp::kRead && op != FileOp::kStat) continue;
      const long n = static_cast<long>(i) + 1;
      const FaultedRun run = RunFailingAt(n, args);
      outs.insert(run.out);
      if (run.status == clean.status && run.out == clean.out && run.err == clean.err) continue;
      const bool said = run.out.find("\tunreadable\t") != std::string::npos ||
                        run.out.find("\tno-directory\t") != std::string::npos ||
                        run.err.find("orvanto: ") != std::string::npos ||
                        run.err.find("Runtime error ") != std::string::npos;
      EXPECT_TRUE(said && run.status != 0)
          << args[0] << ": operation " << n << " failing, status " << run.status << "\n"
          << run.out << run.err;
    }
    return outs;
  }

  HostBuilder host;
  std::string drive;
};

const char kAreaTwo[] = "2\tduplicate\tTWICE.ZIP\talso in area 1\n";
const char kStale[] =
    "1\tstale-temporary\t.orvanto-move-999999-1\t7 bytes, left by an interrupted ORVANTO\n";

}  // namespace

// The directory reached but its names not read: a finding of its own, and
// nothing of what only the directory could tell (missing, unlisted) is
// taken for clean.
TEST_F(ReadFaults, TheCheckReportsADirectoryItCouldNotRead) {
  const std::set<std::string> outs = ExpectNoQuietRun({"--check"});
  const std::string unread = "1\tunreadable\tC:\\ONE\\\t" + drive +
                             "/ONE: cannot be read (Input/output error)\n"
                             "1\tbad-line\t\tline 4: a stray line\n" +
                             kStale + kAreaTwo;
  EXPECT_EQ(outs.count(unread), 1u) << "no run failed only the read of C:\\ONE\\'s names";
}

// A file that was to be compared but could not be read: whether it is a
// copy is not known, and that is said.
TEST_F(ReadFaults, TheContentCheckReportsAFileItCouldNotRead) {
  const std::set<std::string> outs = ExpectNoQuietRun({"--check", "--content", "--no-cache"});
  const std::string unread = "1\tunreadable\tNEW.ZIP\t" + drive +
                             "/ONE/NEW.ZIP: cannot be read (Input/output error)\n";
  EXPECT_TRUE(std::any_of(outs.begin(), outs.end(), [&](const std::string& out) {
    return out.find(unread) != std::string::npos &&
           out.find("\tsame-content\tNEW.ZIP\t") == std::string::npos;
  })) << "no run failed only the read of NEW.ZIP";
}

TEST_F(ReadFaults, TheArchiveTestReportsADirectoryItCouldNotRead) {
  const std::set<std::string> outs = ExpectNoQuietRun({"--test", "--no-cache"});
  const std::string unread =
      "1\tunreadable\tC:\\ONE\\\t" + drive + "/ONE: cannot be read (Input/output error)\n";
  EXPECT_TRUE(std::any_of(outs.begin(), outs.end(), [&](const std::string& out) {
    return out.rfind(unread, 0) == 0;
  })) << "no run failed only the read of C:\\ONE\\'s names";
}

// The lists read no directory of their own: a listing they cannot read
// ends the run with its DOS code.
TEST_F(ReadFaults, TheListsNeverPassAnUnreadListingOver) {
  ExpectNoQuietRun({"--list"});
  ExpectNoQuietRun({"--find", "*.ZIP"});
}
