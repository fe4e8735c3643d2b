// The screen harness over a host of its own: drive C mapped, the node record
// written (CD-ROM listings in C:\CDLISTS\, the system file in the host's
// directory) and read, and the host's directory entered.
#pragma once

#include "support/host_builder.h"
#include "support/screen_harness.h"

class HostScreenTest : public ScreenHarness {
 protected:
  void SetUp() override;
  HostBuilder host;
};
