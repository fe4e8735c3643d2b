#include "support/program_harness.h"

#include "areas/area_selector.h"
#include "files/file_list.h"
#include "files/file_selector.h"
#include "listing/listing.h"
#include "shell/main_screen.h"
#include "shell/program.h"

void ProgramHarness::SetUp() {
  ScreenHarness::SetUp();
  // Program-wide state lives for a whole run; each test is a fresh run.
  EndRequested = false;
  RememberedArea = 0;
  FirstArgument = Text();
  TaggedCount = 0;
  DesqViewPresent = false;
  ListingEmpty = false;
  ListingChanged = false;
  Listing.Clear();
}

int ProgramHarness::Run(const std::string& first_argument) {
  FirstArgument = Text(first_argument);
  host.Enter();
  try {
    RunStartedProgram();
  } catch (const ProgramEnded& end) {
    report = end.report;
    return end.code;
  } catch (const KeyScriptEnded&) {
    return kScriptEnded;
  }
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
