#include "intake/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "intake/source_lines.h"

TEST(TextEncoding, UTF8WhenEveryByteSequenceIsWellFormedAndSomeIsNotAscii) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    const char* reason;
  } cases[] = {
      {"plain ASCII\r\n", TextEncoding::kCp437, "cp437: every byte is ASCII"},
      {"", TextEncoding::kCp437, "cp437: every byte is ASCII"},
      {"caf\xC3\xA9 \xE2\x82\xAC", TextEncoding::kUtf8,
       "utf-8: the file is well-formed UTF-8 and 2 characters are not ASCII"},
      {"caf\x82", TextEncoding::kCp437,
       "cp437: byte 0x82 at offset 3 is not part of well-formed UTF-8"},
      {"ok \xC3", TextEncoding::kCp437, "cp437: byte 0xC3 at offset 3 is not part of well-formed UTF-8"},
      {"\xC0\xAF", TextEncoding::kCp437, "cp437: byte 0xC0 at offset 0 is not part of well-formed UTF-8"},
      {"\xED\xA0\x80", TextEncoding::kCp437,
       "cp437: byte 0xED at offset 0 is not part of well-formed UTF-8"},
      {"caf\xC3\xA9\r\n\x1A\x82\xFF", TextEncoding::kUtf8,
       "utf-8: the file is well-formed UTF-8 and 1 character is not ASCII"},
      {"\xC4\xC4\xC4 box", TextEncoding::kCp437,
       "cp437: byte 0xC4 at offset 0 is not part of well-formed UTF-8"},
  };
  for (const Case& c : cases) {
    const EncodingChoice choice = ChooseEncoding(c.bytes, std::nullopt);
    EXPECT_EQ(choice.encoding, c.encoding) << c.bytes;
    EXPECT_EQ(choice.reason, c.reason) << c.bytes;
  }
  EXPECT_EQ(ChooseEncoding("caf\xC3\xA9", TextEncoding::kCp437).encoding, TextEncoding::kCp437);
  EXPECT_EQ(ChooseEncoding("caf\xC3\xA9", TextEncoding::kCp437).reason, "cp437: asked for");
  EXPECT_EQ(ChooseEncoding("plain", TextEncoding::kUtf8).reason, "utf-8: asked for");
}

TEST(TextEncoding, CharactersCp437LacksBecomeQuestionMarksAndAreCounted) {
  struct Case {
    std::string utf8;
    std::string cp437;
    int converted;
  } cases[] = {
      {"caf\xC3\xA9", "caf\x82", 0},
      {"\xE2\x94\x80\xE2\x95\x90\xE2\x96\x88", "\xC4\xCD\xDB", 0},  // ─ ═ █
      {"\xC2\xA0\xCF\x80", "\xFF\xE3", 0},                          // no-break space, pi
      {"\xE2\x82\xAC 5", "? 5", 1},                                  // euro
      {"\xF0\x9F\x98\x80!", "?!", 1},                                // an emoji, four bytes
      {"\xE2\x98\xBA \xE2\x99\xA6 \xE2\x8C\x82", "? ? ?", 3},        // glyphs of codes 1, 4, 127
      {"bad \xC3 byte", "bad ? byte", 1},
      {"\xE2\x82", "??", 2},  // a cut sequence, each byte
      {"tab\there\x01", "tab\there\x01", 0},  // ASCII control bytes are no characters CP437 lacks
  };
  for (const Case& c : cases) {
    int converted = 0;
    EXPECT_EQ(ToCp437(c.utf8, TextEncoding::kUtf8, converted), c.cp437) << c.utf8;
    EXPECT_EQ(converted, c.converted) << c.utf8;
  }
  int converted = 0;
  EXPECT_EQ(ToCp437("caf\x82 \xC3\xA9", TextEncoding::kCp437, converted), "caf\x82 \xC3\xA9");
  EXPECT_EQ(converted, 0);
}

TEST(TextEncoding, ControlBytesAreLeftOutAndCounted) {
  struct Case {
    std::string text;
    std::string clean;
    int dropped;
  } cases[] = {
      {"plain", "plain", 0},
      {"a\tb", "a b", 0},
      {"\x1B[1;33mYellow\x1B[0m", "Yellow", 2},
      {"\x1B[2J\x1B[HTop", "Top", 2},
      {"open \x1B[12", "open [12", 1},  // unfinished: only ESC goes
      {"lone \x1B escape", "lone  escape", 1},
      {"bell\x07, sep\x02, eot\x04, del\x7F", "bell, sep, eot, del", 4},
      {"\x01\x1F", "", 2},
      {"\xB0\xFF high codes stay", "\xB0\xFF high codes stay", 0},
  };
  for (const Case& c : cases) {
    int dropped = 0;
    EXPECT_EQ(WithoutControlBytes(c.text, dropped), c.clean) << c.text;
    EXPECT_EQ(dropped, c.dropped) << c.text;
  }
}

TEST(TextEncoding, NamesOfEncodings) {
  EXPECT_EQ(EncodingNamed("UTF-8"), TextEncoding::kUtf8);
  EXPECT_EQ(EncodingNamed("utf8"), TextEncoding::kUtf8);
  EXPECT_EQ(EncodingNamed("CP437"), TextEncoding::kCp437);
  EXPECT_EQ(EncodingNamed("latin1"), std::nullopt);
  EXPECT_STREQ(EncodingName(TextEncoding::kUtf8), "utf-8");
  EXPECT_STREQ(EncodingName(TextEncoding::kCp437), "cp437");
}

TEST(SourceLines, LineEndsEndOfTextAndByteOrderMark) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", TextEncoding::kCp437, {"a", "b"}},
      {"a\nb", TextEncoding::kCp437, {"a", "b"}},
      {"a\r\r\nb\rc\n", TextEncoding::kCp437, {"a", "b\rc"}},
      {"a\r\n\r\nb\r\n", TextEncoding::kCp437, {"a", "", "b"}},
      {"a\r\n\x1A" "b\r\n", TextEncoding::kCp437, {"a"}},
      {"\xEF\xBB\xBFname\n", TextEncoding::kUtf8, {"name"}},
      {"\xEF\xBB\xBFname\n", TextEncoding::kCp437, {"\xEF\xBB\xBFname"}},
      {"", TextEncoding::kCp437, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (const SourceLine& line : SourceLines(c.bytes, c.encoding)) lines.push_back(line.text);
    EXPECT_EQ(lines, c.lines) << c.bytes;
  }
  const std::vector<SourceLine> numbered = SourceLines("a\n\xE2\x82\xAC\xE2\x82\xAC\nc", TextEncoding::kUtf8);
  ASSERT_EQ(numbered.size(), 3u);
  EXPECT_EQ(numbered[1].number, 2);
  EXPECT_EQ(numbered[1].converted, 2);
  EXPECT_EQ(numbered[2].number, 3);
}

TEST(SourceLines, TabsExpandToStopsOfEight) {
  std::string room;
  EXPECT_EQ(ExpandTabs("a\tb", room), "a       b");
  EXPECT_EQ(ExpandTabs("12345678\tx", room), "12345678        x");
  EXPECT_EQ(ExpandTabs("\t\tx", room), std::string(16, ' ') + "x");
  EXPECT_EQ(ExpandTabs("none", room), "none");
}
