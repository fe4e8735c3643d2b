#include "platform/dos/dos_name.h"

#include <gtest/gtest.h>

#include <string>

// The search of --find-text: the same answer as a search of the upper-cased
// copy, a-z alone folded.
TEST(DosName, HoldsIgnoringCaseAnswersAsTheUpperCasedCopy) {
  const std::string texts[] = {
      "",
      "A game of Chess for two",
      "chess",
      "CHESS at the end: chess",
      "ches",
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxchesS",
      "Spiele f\x81r Kinder \x8E\x84 mit Grafik",
      std::string("null\0chess", 10),
      "aAaAaAaAaAaAaAaAaAaAaAaAaAaAaAaAaAaAb",
  };
  const std::string needles[] = {
      "", "CHESS", "C", "S", "HESS", "CHESSX", "\x81R", "\x84", "R K", "AAB", "AB", "B", std::string("\0C", 2),
      // Bytes other than a-z are compared as they are: an upper-case
      // needle never meets a lower-case letter of another kind.
      "\x84" " MIT"};
  for (const std::string& text : texts)
    for (const std::string& needle : needles)
      EXPECT_EQ(HoldsIgnoringCase(text, needle),
                UpperDosName(text).find(needle) != std::string::npos)
          << text << " / " << needle;
}
