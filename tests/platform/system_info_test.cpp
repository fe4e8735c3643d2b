#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(OsRelease, TakesMajorAndMinorFromTheReleaseText) {
  struct Case {
    const char* release;
    int major, minor;
  } const cases[] = {
      {"6.8.0-40-generic", 6, 8},
      {"5.15.153.1-microsoft-standard-WSL2", 5, 15},
      {"4.19", 4, 19},
      {"3", 3, 0},
      {"", 0, 0},
      {"x.y", 0, 0},
      {"10.0-rc1", 10, 0},
      {"2.6.32", 2, 6},
  };
  for (const auto& c : cases) {
    int major = -1, minor = -1;
    ParseOsRelease(c.release, &major, &minor);
    EXPECT_EQ(major, c.major) << c.release;
    EXPECT_EQ(minor, c.minor) << c.release;
  }
}

TEST(OsRelease, AnAbsurdlyLongNumberDoesNotOverflow) {
  int major = -1, minor = -1;
  ParseOsRelease("99999999999999999999.1", &major, &minor);
  EXPECT_GT(major, 0);
  EXPECT_EQ(minor, 1);
}

TEST(OsVersion, IsTheRunningKernelsVersion) {
  utsname names;
  ASSERT_EQ(uname(&names), 0);
  int expected_major = 0, expected_minor = 0;
  ParseOsRelease(names.release, &expected_major, &expected_minor);
  int major = -1, minor = -1;
  OsVersion(&major, &minor);
  EXPECT_EQ(major, expected_major);
  EXPECT_EQ(minor, expected_minor);
  EXPECT_GT(major, 0) << names.release;
}

TEST(FreeMemory, IsCappedSoThatItsCommaFormFitsNineCharacters) {
  EXPECT_LE(FreeMemoryBytes(), 9999999u);
  FixFreeMemoryFigure(20'000'000);
  EXPECT_EQ(FreeMemoryBytes(), 9999999u);
  FixFreeMemoryFigure(412'320);
  EXPECT_EQ(FreeMemoryBytes(), 412320u);
  FixFreeMemoryFigure(-1);
}

}  // namespace
