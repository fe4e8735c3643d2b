// A test with a fresh empty directory, dir ("<root>/d/", with its slash),
// in a HostBuilder's folder; the fault seam is reset after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/seam/file_ops.h"
#include "support/host_builder.h"

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = host.root() + "/d/";
    host.MakeDir(dir);
  }
  void TearDown() override { file_faults::Reset(); }
  HostBuilder host;
  std::string dir;
};
