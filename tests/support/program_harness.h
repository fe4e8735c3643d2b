// Runs the whole program on the headless backend over a host directory that
// a test builds: script the keys, run, then compare cells and files.
//
//   host.WriteAreas(...); ...          // build the host (HostBuilder)
//   keys.AddExtended(80);              // script the keys
//   int code = Run();                  // exit code, or kScriptEnded
//   EXPECT_EQ(ScreenText(6, 2, 30), ...);
#pragma once

#include <string>

#include "support/host_builder.h"
#include "support/screen_harness.h"

class ProgramHarness : public ScreenHarness {
 protected:
  static constexpr int kScriptEnded = -1000;

  void SetUp() override;

  // Enters the host directory and runs start-up, main loop and shutdown.
  // Returns the exit code, or kScriptEnded when the program waited for a
  // key after the script's last one (the screen is then as it stood).
  int Run(const std::string& first_argument = "");

  // A host with `count` areas named "Area <n>" in C:\A<n>\, each directory
  // made, and a node record; listings are left to the test.
  void MakeAreas(int count);

  std::string report;  // the run-time stop's line, when there was one
  HostBuilder host;
};

// Scan codes of the extended keys the tests press.
namespace scan {
constexpr int kF2 = 60, kF3 = 61, kF4 = 62, kHome = 71, kUp = 72, kPgUp = 73, kEnd = 79,
              kDown = 80, kPgDn = 81, kAltT = 20, kAltU = 22, kAltS = 31, kAltH = 35,
              kAltX = 45, kF7 = 65;
}  // namespace scan

// text centred in width with fill, as the screens centre their lines.
std::string CentreExpect(const std::string& text, int width = 78, char fill = ' ');
