#include "screen/keys.h"

#include <gtest/gtest.h>

#include "support/screen_harness.h"

namespace {

class KeyCodes : public ScreenHarness {};

TEST_F(KeyCodes, OrdinaryKeysGiveTheirCharacterWithLettersUpperCased) {
  struct Case {
    uint8_t ch;
    int code;
  } const cases[] = {
      {'d', 68},          {'D', 68},  {'a', 'A'}, {'z', 'Z'},   {27, key::kEsc}, {13, key::kEnter},
      {' ', key::kSpace}, {'1', '1'}, {'{', '{'}, {0x82, 0x82}, {0xE9, 0xE9},    {21, key::kCtrlU},
  };
  for (const auto& c : cases) keys.AddChar(c.ch);
  for (const auto& c : cases) EXPECT_EQ(ReadKeyCode(), c.code) << int(c.ch);
}

TEST_F(KeyCodes, ExtendedKeysGiveTwoHundredPlusTheirScanCode) {
  struct Case {
    uint8_t scan;
    int code;
  } const cases[] = {
      {60, key::kF2},   {45, key::kAltX}, {59, key::kF1},  {72, key::kUp},   {80, key::kDown},
      {73, key::kPgUp}, {81, key::kPgDn}, {68, key::kF10}, {32, key::kAltD}, {255, 455},
  };
  for (const auto& c : cases) keys.AddExtended(c.scan);
  keys.AddChar('x');
  for (const auto& c : cases) EXPECT_EQ(ReadKeyCode(), c.code) << int(c.scan);
  // Each extended key was read whole: the next key is the plain one behind them.
  EXPECT_EQ(ReadKeyCode(), 'X');
}

TEST_F(KeyCodes, NamedCodesMatchTheKeyboardsScanCodes) {
  EXPECT_EQ(key::kF2, 260);
  EXPECT_EQ(key::kAltX, 245);
  EXPECT_EQ(key::kF8, 266);
  EXPECT_EQ(key::kPgDn, 281);
}

}  // namespace
