/*
 * Checks the conversion of single code page 437 bytes to Unicode, to UTF-8 and to plain ASCII, and
 * from Unicode back to a byte. Round trips and distinctness are tried over codes 1 to 255, while
 * tables of samples pin down particular glyphs. Code 0 is the exception throughout, since it
 * shares its glyph with the space.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Starts at 1 because code 0 does not come back: it becomes a space, and a space gives 32.
TEST(Cp437, EveryCodeComesBackFromItsGlyph) {
  for (int code = 1; code < 256; ++code)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code) << code;
}

TEST(Cp437, CodeZeroShowsAsASpaceAndASpaceIs32) {
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437Utf8(0), " ");
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
}

TEST(Cp437, GlyphsOfTheControlCodesAndOfDel) {
  const std::string low = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  std::string shown;
  for (int code = 0; code < 32; ++code) shown += Cp437Utf8(static_cast<uint8_t>(code));
  EXPECT_EQ(shown, low);
  EXPECT_EQ(Cp437Utf8(127), "⌂");
}

TEST(Cp437, GlyphsOfTheUpperHalf) {
  struct Case {
    uint8_t code;
    const char* utf8;
  } cases[] = {
      {128, "Ç"}, {155, "¢"}, {158, "₧"}, {176, "░"}, {179, "│"}, {180, "┤"}, {181, "╡"},
      {184, "╕"}, {190, "╛"}, {191, "┐"}, {192, "└"}, {196, "─"}, {198, "╞"}, {205, "═"},
      {212, "╘"}, {213, "╒"}, {217, "┘"}, {218, "┌"}, {219, "█"}, {224, "α"}, {227, "π"},
      {230, "µ"}, {236, "∞"}, {249, "∙"}, {250, "·"}, {251, "√"}, {254, "■"}, {255, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437Utf8(c.code), c.utf8) << int(c.code);
}

TEST(Cp437, AsciiIsItself) {
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(Cp437Utf8(static_cast<uint8_t>(code)), std::string(1, static_cast<char>(code)));
    EXPECT_EQ(Cp437ToAscii(static_cast<uint8_t>(code)), static_cast<char>(code));
  }
}

// insert reports false in second for a glyph already seen. Two codes sharing one would make the
// way back ambiguous.
TEST(Cp437, AllGlyphsAreDistinctExceptCodeZero) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code)
    EXPECT_TRUE(seen.insert(Cp437ToUnicode(static_cast<uint8_t>(code))).second) << code;
}

// U+0000 and U+007F have no code although 0 and 127 are codes, because those bytes show as a space
// and as ⌂.
TEST(Cp437, CharactersOutsideTheCodePageHaveNoCode) {
  for (char32_t cp : {U'€', U'ł', U'あ', U'\u00C0', U'\U0001F600', U'\u0000', U'\u007F'})
    EXPECT_EQ(UnicodeToCp437(cp), -1) << static_cast<uint32_t>(cp);
}

TEST(Cp437, AsciiLookAlikesForBoxesAndLetters) {
  struct Case {
    uint8_t code;
    char ascii;
  } cases[] = {
      {179, '|'}, {186, '|'}, {196, '-'}, {205, '='}, {218, '+'}, {201, '+'},
      {188, '+'}, {197, '+'}, {219, '#'}, {176, '#'}, {130, 'e'}, {142, 'A'},
      {24, '^'},  {25, 'v'},  {26, '>'},  {27, '<'},  {0, ' '},   {255, ' '},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToAscii(c.code), c.ascii) << int(c.code);
  // Beyond the samples, each of the 256 codes must give a printable character, 32 to 126, so no
  // control byte gets through.
  for (int code = 0; code < 256; ++code) {
    const char a = Cp437ToAscii(static_cast<uint8_t>(code));
    EXPECT_TRUE(a >= 32 && a < 127) << code;
  }
}

}  // namespace
