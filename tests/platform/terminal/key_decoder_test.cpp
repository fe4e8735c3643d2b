#include "platform/terminal/key_decoder.h"
#include "platform/terminal/pc_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Printable(std::string_view bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      s += "ESC ";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X ", c);
      s += hex;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

std::string Keys(const std::vector<PcKey>& keys) {
  std::string s;
  for (PcKey k : keys) s += "{" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "}";
  return s;
}

std::vector<PcKey> Drain(KeyDecoder& d) {
  std::vector<PcKey> keys;
  DecodedKey k;
  while (d.Next(&k)) keys.push_back(k.key);
  return keys;
}

// Everything the bytes decode to once no more bytes come.
std::vector<PcKey> DecodeAll(std::string_view bytes, bool utf8 = true) {
  KeyDecoder d(utf8);
  d.Feed(bytes);
  d.Expire();
  return Drain(d);
}

constexpr PcKey Ext(uint8_t scan) { return PcKey{0, scan}; }
constexpr PcKey Chr(uint8_t ch) { return PcKey{ch, 0}; }

struct Case {
  const char* bytes;
  PcKey key;
};

void ExpectEachDecodesTo(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) {
    // Also decoded without waiting: a complete sequence never needs the timeout.
    KeyDecoder d(utf8);
    d.Feed(c.bytes);
    EXPECT_FALSE(d.Pending()) << Printable(c.bytes);
    EXPECT_EQ(Keys(Drain(d)), Keys({c.key})) << Printable(c.bytes);
  }
}

TEST(KeyDecoder, XtermAndVteKeys) {
  ExpectEachDecodesTo({
      {"\x1bOP", Ext(scan::kF1)},   {"\x1bOQ", Ext(scan::kF2)},   {"\x1bOR", Ext(scan::kF3)},    {"\x1bOS", Ext(scan::kF4)},
      {"\x1b[15~", Ext(scan::kF5)}, {"\x1b[17~", Ext(scan::kF6)}, {"\x1b[18~", Ext(scan::kF7)},  {"\x1b[19~", Ext(scan::kF8)},
      {"\x1b[20~", Ext(scan::kF9)}, {"\x1b[21~", Ext(scan::kF10)}, {"\x1b[23~", Ext(scan::kF11)}, {"\x1b[24~", Ext(scan::kF12)},
      {"\x1b[A", Ext(scan::kUp)},   {"\x1b[B", Ext(scan::kDown)},   {"\x1b[C", Ext(scan::kRight)},    {"\x1b[D", Ext(scan::kLeft)},
      {"\x1bOA", Ext(scan::kUp)},   {"\x1bOB", Ext(scan::kDown)},   {"\x1bOC", Ext(scan::kRight)},    {"\x1bOD", Ext(scan::kLeft)},
      {"\x1b[H", Ext(scan::kHome)},   {"\x1b[F", Ext(scan::kEnd)},   {"\x1bOH", Ext(scan::kHome)},    {"\x1bOF", Ext(scan::kEnd)},
      {"\x1b[2~", Ext(scan::kIns)},  {"\x1b[3~", Ext(scan::kDel)},  {"\x1b[5~", Ext(scan::kPgUp)},   {"\x1b[6~", Ext(scan::kPgDn)},
      {"\x1b[Z", Ext(scan::kShiftTab)},
  });
}

TEST(KeyDecoder, Vt220RxvtPuttyAndTmuxKeys) {
  ExpectEachDecodesTo({
      {"\x1b[11~", Ext(scan::kF1)},
      {"\x1b[12~", Ext(scan::kF2)},
      {"\x1b[13~", Ext(scan::kF3)},
      {"\x1b[14~", Ext(scan::kF4)},
      {"\x1b[1~", Ext(scan::kHome)},
      {"\x1b[4~", Ext(scan::kEnd)},
      {"\x1b[7~", Ext(scan::kHome)},
      {"\x1b[8~", Ext(scan::kEnd)},
      // rxvt: Shift with $, Ctrl with ^, shifted and control arrows in lower case.
      {"\x1b[11^", Ext(scan::kCtrlF1)},
      {"\x1b[2$", Ext(scan::kIns)},
      {"\x1b[7^", Ext(scan::kCtrlHome)},
      {"\x1b[8^", Ext(scan::kCtrlEnd)},
      {"\x1b[a", Ext(scan::kUp)},
      {"\x1b[d", Ext(scan::kLeft)},
      {"\x1bOc", Ext(scan::kCtrlRight)},
      {"\x1bOd", Ext(scan::kCtrlLeft)},
      // The keypad in application mode.
      {"\x1bOM", Chr(13)},
      {"\x1bOq", Chr('1')},
      {"\x1bOk", Chr('+')},
  });
}

TEST(KeyDecoder, LinuxConsoleFunctionKeys) {
  ExpectEachDecodesTo({
      {"\x1b[[A", Ext(scan::kF1)},
      {"\x1b[[B", Ext(scan::kF2)},
      {"\x1b[[C", Ext(scan::kF3)},
      {"\x1b[[D", Ext(scan::kF4)},
      {"\x1b[[E", Ext(scan::kF5)},
      {"\x1b[17~", Ext(scan::kF6)},
  });
}

TEST(KeyDecoder, ModifierFormsGiveThePcCodesWhereThePcHasThem) {
  ExpectEachDecodesTo({
      {"\x1b[1;2P", Ext(scan::kShiftF1)},
      {"\x1b[1;5P", Ext(scan::kCtrlF1)},
      {"\x1b[1;3P", Ext(scan::kAltF1)},
      {"\x1bO2Q", Ext(scan::kShiftF1 + 1)},
      {"\x1b[15;2~", Ext(scan::kShiftF1 + 4)},
      {"\x1b[21;5~", Ext(scan::kCtrlF1 + 9)},
      {"\x1b[21;3~", Ext(scan::kAltF1 + 9)},
      {"\x1b[23;2~", Ext(scan::kShiftF11)},
      {"\x1b[24;3~", Ext(scan::kAltF12)},
      {"\x1b[1;5A", Ext(scan::kCtrlUp)},
      {"\x1b[1;5B", Ext(scan::kCtrlDown)},
      {"\x1b[1;5C", Ext(scan::kCtrlRight)},
      {"\x1b[1;5D", Ext(scan::kCtrlLeft)},
      {"\x1b[1;5H", Ext(scan::kCtrlHome)},
      {"\x1b[1;5F", Ext(scan::kCtrlEnd)},
      {"\x1b[5;5~", Ext(scan::kCtrlPgUp)},
      {"\x1b[6;5~", Ext(scan::kCtrlPgDn)},
      {"\x1b[1;3A", Ext(scan::kAltUp)},
      {"\x1b[1;3D", Ext(scan::kAltLeft)},
      {"\x1b[3;3~", Ext(scan::kAltDel)},
      {"\x1b[2;5~", Ext(scan::kCtrlIns)},
      // No PC code of its own: the plain key.
      {"\x1b[1;2A", Ext(scan::kUp)},
      {"\x1b[1;2H", Ext(scan::kHome)},
      {"\x1b[3;2~", Ext(scan::kDel)},
      {"\x1b[1;1C", Ext(scan::kRight)},
  });
}

TEST(KeyDecoder, KittyDisambiguatedKeys) {
  ExpectEachDecodesTo({
      {"\x1b[27u", Chr(27)},
      {"\x1b[13u", Chr(13)},
      {"\x1b[120;3u", Ext(scan::kAltX)},
      {"\x1b[104;3u", Ext(scan::kAltH)},
      {"\x1b[99;5u", Chr(3)},
      {"\x1b[115;5u", Chr(19)},
      {"\x1b[97;2u", Chr('A')},
      {"\x1b[97;65u", Chr('A')},
      {"\x1b[9;2u", Ext(scan::kShiftTab)},
      {"\x1b[127u", Chr(8)},
      {"\x1b[57399u", Chr('0')},
      {"\x1b[57419u", Ext(scan::kUp)},
      {"\x1b[57414u", Chr(13)},
      {"\x1b[233u", Chr(130)},
      {"\x1b[120:88;3u", Ext(scan::kAltX)},
      // xterm's modifyOtherKeys form.
      {"\x1b[27;3;120~", Ext(scan::kAltX)},
      {"\x1b[27;5;117~", Chr(21)},
  });
}

TEST(KeyDecoder, AltLettersAsEscPrefixGiveTheirScanCodes) {
  const char letters[] = "qwertyuiopasdfghjklzxcvbnm";
  const uint8_t scans[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                           33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (int i = 0; i < 26; ++i) {
    const std::string lower = std::string("\x1b") + letters[i];
    const std::string upper = std::string("\x1b") + static_cast<char>(letters[i] - 32);
    EXPECT_EQ(Keys(DecodeAll(lower)), Keys({Ext(scans[i])})) << lower;
    EXPECT_EQ(Keys(DecodeAll(upper)), Keys({Ext(scans[i])})) << upper;
  }
  ExpectEachDecodesTo({{"\x1bx", Ext(scan::kAltX)},
                       {"\x1bh", Ext(scan::kAltH)},
                       {"\x1bs", Ext(scan::kAltS)},
                       {"\x1bt", Ext(scan::kAltT)},
                       {"\x1bu", Ext(scan::kAltU)},
                       {"\x1b"
                        "d",
                        Ext(scan::kAltD)},
                       {"\x1bm", Ext(scan::kAltM)},
                       {"\x1bp", Ext(scan::kAltP)},
                       {"\x1b"
                        "1",
                        Ext(scan::kAlt1)},
                       {"\x1b"
                        "0",
                        Ext(scan::kAlt0)},
                       {"\x1b\x7f", Ext(scan::kAltBackspace)}});
}

TEST(KeyDecoder, MetaBitGivesAltWhenTheInputIsNotUtf8) {
  ExpectEachDecodesTo({{"\xF8", Ext(scan::kAltX)}, {"\xE8", Ext(scan::kAltH)}, {"\xF3", Ext(scan::kAltS)}, {"\xB1", Ext(scan::kAlt1)}},
                      /*utf8=*/false);
  // A Latin-1 character that is not a meta letter: its CP437 code.
  ExpectEachDecodesTo({{"\xFC", Chr(129)}, {"\xA3", Chr(156)}}, /*utf8=*/false);
}

TEST(KeyDecoder, ControlAndEditingBytes) {
  ExpectEachDecodesTo({
      {"\x03", Chr(3)},
      {"\x13", Chr(19)},
      {"\x15", Chr(21)},
      {"\x1a", Chr(26)},
      {"\x7f", Chr(8)},
      {"\x08", Chr(8)},
      {"\r", Chr(13)},
      {"\n", Chr(13)},
      {"\t", Chr(9)},
      {"a", Chr('a')},
      {"Z", Chr('Z')},
      {" ", Chr(' ')},
  });
}

TEST(KeyDecoder, Utf8InputBecomesCp437AndOtherCharactersAreDropped) {
  EXPECT_EQ(Keys(DecodeAll("é")), Keys({Chr(130)}));
  EXPECT_EQ(Keys(DecodeAll("Ñ½░")), Keys({Chr(165), Chr(171), Chr(176)}));
  EXPECT_EQ(Keys(DecodeAll("a€bあc😀d")), Keys({Chr('a'), Chr('b'), Chr('c'), Chr('d')}));
  // A broken character is dropped, the next one kept.
  EXPECT_EQ(Keys(DecodeAll("\xC3"
                           "a")),
            Keys({Chr('a')}));
}

TEST(KeyDecoder, CharactersWithoutAPrintableCp437FormAreCountedAsRefused) {
  struct TypedCase {
    const char* bytes;
    std::vector<PcKey> keys;
    int refused;
  } const cases[] = {
      {"é╔═ß", {Chr(130), Chr(201), Chr(205), Chr(225)}, 0},
      {"⌂", {Chr(127)}, 0},  // code 127 is no key of its own: typed as ⌂
      {"a€b", {Chr('a'), Chr('b')}, 1},
      {"あ😀", {}, 2},
      // Glyphs of the control codes would act as CTRL-B, ESC, ENTER, BACKSPACE, CTRL-U.
      {"☻←♪◘§", {}, 5},
      // A broken character is no character: dropped without a refusal.
      {"\xC3"
       "a",
       {Chr('a')},
       0},
      // The kitty protocol's text keys go the same way.
      {"\x1b[233u\x1b[8364u\x1b[9787u", {Chr(130)}, 2},
  };
  for (const TypedCase& c : cases) {
    KeyDecoder d;
    d.Feed(c.bytes);
    d.Expire();
    EXPECT_EQ(Keys(Drain(d)), Keys(c.keys)) << c.bytes;
    EXPECT_EQ(d.TakeRefused(), c.refused) << c.bytes;
    EXPECT_EQ(d.TakeRefused(), 0) << "counted once: " << c.bytes;
  }
  // Latin-1 input: C1 controls and the glyphs of control codes are refused too.
  KeyDecoder latin1(/*utf8_input=*/false);
  latin1.Feed("\x85\xFC");
  EXPECT_EQ(Keys(Drain(latin1)), Keys({Chr(129)}));
  EXPECT_EQ(latin1.TakeRefused(), 1);
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeoutThenIsTheEscKey) {
  KeyDecoder d(true, 40);
  d.Feed("\x1b");
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.EscapeWaitMs(), 40);
  EXPECT_TRUE(Drain(d).empty());
  d.Expire();
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(d.EscapeWaitMs(), -1);
  EXPECT_EQ(Keys(Drain(d)), Keys({Chr(27)}));
}

TEST(KeyDecoder, EscFollowedInTimeByXIsAltX) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_TRUE(d.Pending());
  d.Feed("x");
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(Keys(Drain(d)), Keys({Ext(scan::kAltX)}));
}

// GNU screen with the mouse on holds a lone ESC back and sends it glued to
// the next key; whatever follows, the first ESC is the ESC key.
TEST(KeyDecoder, AnEscGluedToTheNextKeyIsEscThenThatKey) {
  struct Case {
    const char* bytes;
    std::vector<PcKey> keys;
  } cases[] = {
      {"\x1b\x1b[B", {Chr(27), Ext(scan::kDown)}},
      {"\x1b\x1b[A", {Chr(27), Ext(scan::kUp)}},
      {"\x1b\x1bOB", {Chr(27), Ext(scan::kDown)}},
      {"\x1b\x1bOP", {Chr(27), Ext(scan::kF1)}},
      {"\x1b\x1b[6~", {Chr(27), Ext(scan::kPgDn)}},
      {"\x1b\x1bx", {Chr(27), Ext(scan::kAltX)}},
      {"\x1b\x1b\x1b[B", {Chr(27), Chr(27), Ext(scan::kDown)}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.Feed(c.bytes);
    EXPECT_EQ(Keys(Drain(d)), Keys(c.keys)) << Printable(c.bytes);
    EXPECT_FALSE(d.Pending()) << Printable(c.bytes);
  }
  // Split where screen splits it: the held ESC, then the key's bytes.
  KeyDecoder d;
  d.Feed("\x1b");
  d.Feed("\x1b[B");
  EXPECT_EQ(Keys(Drain(d)), Keys({Chr(27), Ext(scan::kDown)}));
  // ESC pressed twice: the first at once, the second at the timeout.
  d.Feed("\x1b\x1b");
  EXPECT_EQ(Keys(Drain(d)), Keys({Chr(27)}));
  EXPECT_TRUE(d.Pending());
  d.Expire();
  EXPECT_EQ(Keys(Drain(d)), Keys({Chr(27)}));
}

TEST(KeyDecoder, EscAloneAfterExpiryThenXIsTwoKeys) {
  KeyDecoder d;
  d.Feed("\x1b");
  d.Expire();
  d.Feed("x");
  EXPECT_EQ(Keys(Drain(d)), Keys({Chr(27), Chr('x')}));
}

TEST(KeyDecoder, IncompletePrefixesAtTheTimeout) {
  // What is buffered when nothing more comes.
  struct Expired {
    const char* bytes;
    std::vector<PcKey> keys;
  } cases[] = {
      {"\x1bO", {Ext(scan::kAltO)}},              // ALT-O
      {"\x1b[", {Ext(scan::kAltLeftBracket)}},              // ALT-[
      {"\x1b[1;5", {}},                  // a cut-off sequence is not typed
      {"\x1b[[", {}},
      {"\xE2\x94", {}},  // a cut-off character
  };
  for (const Expired& c : cases) {
    KeyDecoder d;
    d.Feed(c.bytes);
    EXPECT_TRUE(d.Pending()) << Printable(c.bytes);
    EXPECT_TRUE(Drain(d).empty()) << Printable(c.bytes);
    d.Expire();
    EXPECT_EQ(Keys(Drain(d)), Keys(c.keys)) << Printable(c.bytes);
  }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeAsOne) {
  const std::string stream =
      "\x1b[15;5~"
      "\x1bOQ"
      "é"
      "\x1b[[B"
      "\x1b[120;3u"
      "\x1bx"
      "\x1b[1;5A"
      "q";
  const std::vector<PcKey> expected = {Ext(scan::kCtrlF1 + 4), Ext(scan::kF2), Chr(130), Ext(scan::kF2),
                                       Ext(scan::kAltX), Ext(scan::kAltX), Ext(scan::kCtrlUp), Chr('q')};
  // Every way of cutting the stream in two, and byte by byte.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    KeyDecoder d;
    d.Feed(std::string_view(stream).substr(0, cut));
    d.Feed(std::string_view(stream).substr(cut));
    EXPECT_FALSE(d.Pending()) << cut;
    EXPECT_EQ(Keys(Drain(d)), Keys(expected)) << "cut at " << cut;
  }
  KeyDecoder d;
  for (char c : stream) d.Feed(std::string_view(&c, 1));
  EXPECT_EQ(Keys(Drain(d)), Keys(expected));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const char* unknown[] = {
      "\x1b[99~",
      "\x1b[200~",
      "\x1b[?1;2c",
      "\x1b[>0;95;0c",
      "\x1b[12;40R"
      "",
      "\x1bOz",
      "\x1b[[Z",
      "\x1b[E",
      "\x1b[57358u",
      "\x1b[1;5X",
      "\x1b[I",
      "\x1b[O",
  };
  for (const char* u : unknown) {
    const std::string bytes = std::string(u) + "k";
    // Only the key after the sequence comes through.
    EXPECT_EQ(Keys(DecodeAll(bytes)), Keys({Chr('k')})) << Printable(bytes);
  }
}

TEST(KeyDecoder, ReportsTheModifiersItSaw) {
  struct Case {
    const char* bytes;
    uint8_t modifiers;
  } cases[] = {
      {"\x1b[1;5A", shift_bit::kCtrl},
      {"\x1b[1;2A", shift_bit::kLeftShift},
      {"\x1bx", shift_bit::kAlt},
      {"\x03", shift_bit::kCtrl},
      {"a", 0},
      {"A", 0},  // Shift or Caps Lock: not known
      {"\x1b[1;7D", shift_bit::kCtrl | shift_bit::kAlt},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.Feed(c.bytes);
    DecodedKey k;
    ASSERT_TRUE(d.Next(&k)) << Printable(c.bytes);
    EXPECT_EQ(k.modifiers, c.modifiers) << Printable(c.bytes);
    EXPECT_FALSE(k.locks_known);
  }
}

TEST(KeyDecoder, KittyReportsTheLockKeys) {
  KeyDecoder d;
  // Alt, Caps Lock and Num Lock: 1 + 2 + 64 + 128.
  d.Feed("\x1b[120;195u");
  DecodedKey k;
  ASSERT_TRUE(d.Next(&k));
  EXPECT_EQ(k.key, Ext(scan::kAltX));
  EXPECT_TRUE(k.locks_known);
  EXPECT_EQ(k.locks, shift_bit::kCapsLock | shift_bit::kNumLock);
  EXPECT_EQ(k.modifiers, shift_bit::kAlt);
}

TEST(KeyDecoder, EscapeDelayComesFromTheEnvironment) {
  const char* saved = std::getenv("ESCDELAY");
  std::string keep = saved ? saved : "";
  setenv("ESCDELAY", "120", 1);
  EXPECT_EQ(EscapeDelayFromEnvironment(), 120);
  setenv("ESCDELAY", "fast", 1);
  EXPECT_EQ(EscapeDelayFromEnvironment(), kDefaultEscapeDelayMs);
  unsetenv("ESCDELAY");
  EXPECT_EQ(EscapeDelayFromEnvironment(), 25);
  if (saved) setenv("ESCDELAY", keep.c_str(), 1);
}

}  // namespace
