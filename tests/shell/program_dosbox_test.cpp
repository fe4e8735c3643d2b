/*
 * Starts the real binary with "/S" as a child process and checks that a DOSBox configuration named
 * in the environment decides where drive C lies. Each test first builds a host directory, then
 * RunBinary runs the program inside it through the shell and hands back the exit code and the
 * error text. Success is judged by the sorted listing, failure by the exact message and code.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/host_builder.h"

namespace {

// Runs the real binary in the host directory without a terminal, with
// ORVANTO_DRIVE_C unset and ORVANTO_DOSBOX_CONF as given; the exit code,
// and standard error in *err.
int RunBinary(HostBuilder& host, const std::string& conf, const std::string& argument,
              std::string* err) {
  // The cd lets a relative configuration name resolve in the host directory, and env -u keeps a
  // drive mapping inherited from the caller from deciding the outcome. The paths stand in single
  // quotes, so they may hold spaces but no single quote.
  std::string command = "cd '" + host.root() + "' && env -u ORVANTO_DRIVE_C ORVANTO_DOSBOX_CONF='" +
                        conf + "' '" + ORVANTO_BINARY + "' " + argument +
                        " </dev/null >stdout.txt 2>stderr.txt";
  int status = std::system(command.c_str());
  *err = host.ReadFile("stderr.txt");
  // Both files lie in the host directory itself, so they go once the error text has been read.
  host.Remove("stdout.txt");
  host.Remove("stderr.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(DosboxStart, TheConfigurationInTheEnvironmentMapsTheDrives) {
  HostBuilder host;
  host.MapDrive('C', "board");
  host.MakeDir("C:\\A1");
  host.WriteAreas({{"Area 1", "C:\\A1\\"}});
  host.WriteNode("", "");
  host.WriteListing("C:\\A1\\SFFILES.BBS", {},
                    {EntryLine("ZED.ZIP", 100, "01-01-96", "z"),
                     EntryLine("ALPHA.ZIP", 100, "01-01-96", "a")});
  // The mount is relative and must name the same directory that MapDrive was given above.
  host.WriteFile("dosbox.conf", "[autoexec]\nmount c board\nc:\n");
  std::string err;
  EXPECT_EQ(RunBinary(host, "dosbox.conf", "/S", &err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(host.ReadFile("C:\\A1\\SFFILES.BBS"),
            EntryLine("ALPHA.ZIP", 100, "01-01-96", "a") + "\r\n" +
                EntryLine("ZED.ZIP", 100, "01-01-96", "z") + "\r\n");
}

TEST(DosboxStart, AConfigurationThatCannotBeReadStopsAtOnce) {
  HostBuilder host;
  host.WriteAreas({{"Area 1", "C:\\A1\\"}});
  host.WriteNode("", "");
  // The two lines before the filler take 25 bytes, so the file has 1048576 + 25 bytes and is just
  // over the limit.
  host.WriteFile("big.conf", "[autoexec]\nmount c board\n" + std::string(1 << 20, '#'));
  // The explicit length keeps the text behind the NUL: 11 + 1 + 13 + 1 + 3 = 29 bytes. The empty
  // second line makes the mount line number 3, as the message expects.
  host.WriteFile("nul.conf", std::string("[autoexec]\n\nmount c board\0/x\n", 29));
  struct Case {
    const char* conf;
    int status;
    std::string err;
  } cases[] = {
      {"missing.conf", 2, "Runtime error 2: cannot open DOSBox configuration"},
      {"big.conf", 5, "Runtime error 5: DOSBox configuration larger than 1 MB"},
      {"nul.conf", 5, "Runtime error 5: NUL byte in mount line 3 of DOSBox configuration"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(RunBinary(host, c.conf, "/S", &err), c.status) << c.conf;
    // The name is passed as a relative one, yet the message must show it with the host directory
    // in front.
    EXPECT_EQ(err, c.err + " (" + host.root() + "/" + c.conf + ")\n");
  }
}
