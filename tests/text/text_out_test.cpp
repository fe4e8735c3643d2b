#include "text/text_out.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

TEST(TextOut, PiecesAddUpAndTakeHandsThemOver) {
  TextOut out;
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    out += "line ";
    out.Number(i - 1500);
    out.append(3, '.');
    out += '\n';
    want += "line " + std::to_string(i - 1500) + "...\n";
  }
  out.Number(INT64_MIN);
  want += std::to_string(INT64_MIN);
  EXPECT_EQ(out.size(), want.size());
  EXPECT_EQ(out.view(), want);
  EXPECT_EQ(out.Take(), want);
  EXPECT_TRUE(out.empty());
  out += "again";
  EXPECT_EQ(out.view(), "again");
}

// Runs of plain ASCII between every other code, as AppendCp437AsUtf8 makes
// them.
TEST(TextOut, Cp437GoesOutAsAppendCp437AsUtf8MakesIt) {
  std::string text;
  for (int c = 0; c < 256; ++c) {
    text += std::string(c % 20, 'a');
    text += static_cast<char>(c);
  }
  std::string want;
  AppendCp437AsUtf8(want, text);
  TextOut out;
  out.Cp437AsUtf8(text);
  EXPECT_EQ(out.view(), want);
}
