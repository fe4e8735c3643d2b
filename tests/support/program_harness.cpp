#include "support/program_harness.h"

#include "areas/area_selector.h"
#include "files/file_list.h"
#include "files/file_selector.h"
#include "listing/listing.h"
#include "shell/main_screen.h"
#include "shell/program.h"

void ResetProgramState() {
  EndRequested = false;
  RememberedArea = 0;
  FirstArgument = Text();
  TaggedCount = 0;
  DesqViewPresent = false;
  ListingEmpty = false;
  ListingChanged = false;
  Listing.Clear();
}

int RunProgramHeadless(const std::string& first_argument, std::string& report) {
  FirstArgument = Text(first_argument);
  try {
    RunStartedProgram();
  } catch (const ProgramEnded& end) {
    report = end.report;
    return end.code;
  } catch (const KeyScriptEnded&) {
    return kProgramScriptEnded;
  }
}

void ProgramHarness::SetUp() {
  ScreenHarness::SetUp();
  // Each test is a fresh run.
  ResetProgramState();
}

int ProgramHarness::Run(const std::string& first_argument) {
  host.Enter();
  return RunProgramHeadless(first_argument, report);
}

void ProgramHarness::MakeAreas(int count) {
  host.MapDrive('C');
  std::vector<HostArea> areas;
  for (int i = 1; i <= count; ++i) {
    std::string dir = "C:\\A" + std::to_string(i) + "\\";
    host.MakeDir(dir);
    areas.push_back({"Area " + std::to_string(i), dir});
  }
  host.WriteAreas(areas);
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
}

std::string CentreExpect(const std::string& text, int width, char fill) {
  std::string s(width, fill);
  int len = static_cast<int>(text.size());
  if (len <= width) return s.replace((width - len) / 2, len, text);
  return text.substr((len - width) / 2, width);
}
