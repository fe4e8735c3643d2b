// The maintenance commands killed at every file operation: each listing is
// always the old one or the new one, whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/seam/file_ops.h"
#include "support/host_builder.h"
#include "support/in_child.h"

namespace {

class CommandKills : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.MakeDir("C:\\ONE\\");
    host.MakeDir("C:\\TWO\\");
    host.WriteAreas({{"One", "C:\\ONE\\"}, {"Two", "C:\\TWO\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.Enter();
  }
  void Reset() {
    for (const char* dir : {"C:\\ONE\\", "C:\\TWO\\"}) {
      host.WriteFile(std::string(dir) + "SFFILES.BBS", kListing);
      host.Remove(std::string(dir) + "SFFILES.BAK");
      host.WriteFile(std::string(dir) + "B.ZIP", std::string(1500, 'b'));
      host.WriteFile(std::string(dir) + "NEW.ZIP", "new");
    }
  }
  // Runs the command line in a child killed at operation n (0: not killed).
  static int RunKilledAt(long n, std::vector<std::string> args) {
    return InChild([&] {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      std::vector<char*> argv{const_cast<char*>("orvanto")};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (n > 0) file_faults::HookNth(n, [] { raise(SIGKILL); });
      _exit(RunCommandLine(static_cast<int>(argv.size()) - 1, argv.data()).status);
    });
  }

  const std::string kListing = "Banner\r\n" + EntryLine("B.ZIP", 900, "02-02-96", "Grew") +
                               "\r\n" + EntryLine("A.ZIP", 5, "01-01-96", "Gone") + "\r\n";
  HostBuilder host;
};

TEST_F(CommandKills, EveryListingStaysCompleteWhereverACommandIsKilled) {
  for (const char* command : {"--resize", "--catalog"}) {
    SCOPED_TRACE(command);
    Reset();
    ASSERT_EQ(RunKilledAt(0, {command}), 0);
    const std::string done = host.ReadFile("C:\\ONE\\SFFILES.BBS");
    ASSERT_NE(done, kListing);
    long kills = 0;
    for (long n = 1;; ++n) {
      Reset();
      int code = RunKilledAt(n, {command});
      if (code != 128 + SIGKILL) {
        EXPECT_EQ(code, 0) << "operation " << n;
        break;  // the run needed fewer operations: every step was tried
      }
      ++kills;
      for (const char* dir : {"C:\\ONE\\", "C:\\TWO\\"}) {
        std::string listing = host.ReadFile(std::string(dir) + "SFFILES.BBS");
        EXPECT_TRUE(listing == kListing || listing == done)
            << dir << " killed at operation " << n << ":\n" << listing;
      }
      // A run after the kill finishes the work.
      EXPECT_EQ(RunKilledAt(0, {command}), 0);
      EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), done) << "after a kill at " << n;
      EXPECT_EQ(host.ReadFile("C:\\TWO\\SFFILES.BBS"), done) << "after a kill at " << n;
    }
    EXPECT_GT(kills, 10);
  }
}

}  // namespace
