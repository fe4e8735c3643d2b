#include "support/host_screen.h"

#include "records/node_record.h"

void HostScreenTest::SetUp() {
  ScreenHarness::SetUp();
  host.MapDrive('C');
  host.WriteNode("", "C:\\CDLISTS\\");
  host.Enter();
  ReadNodeRecord();
}
