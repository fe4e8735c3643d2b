// Runs the whole program on the headless backend over a host directory that
// a test builds: script the keys, run, then compare cells and files.
//
//   host.WriteAreas(...); ...          // build the host (HostBuilder)
//   keys.AddExtended(scan::kDown);             // script the keys
//   int code = Run();                  // exit code, or kScriptEnded
//   EXPECT_EQ(ScreenText(6, 2, 30), ...);
#pragma once

#include <string>

#include "support/host_builder.h"
#include "support/screen_harness.h"

// What RunProgramHeadless answers when the program waited for a key after
// the script's last one.
constexpr int kProgramScriptEnded = -1000;

// Puts back the program-wide state that lives for a whole run.
void ResetProgramState();
// Runs start-up, main loop and shutdown in the current directory on the
// headless screens (StartHeadlessScreens): the exit code, with the run-time
// stop's line in report, or kProgramScriptEnded.
int RunProgramHeadless(const std::string& first_argument, std::string& report);

class ProgramHarness : public ScreenHarness {
 protected:
  static constexpr int kScriptEnded = kProgramScriptEnded;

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

// text centred in width with fill, as the screens centre their lines.
std::string CentreExpect(const std::string& text, int width = 78, char fill = ' ');
