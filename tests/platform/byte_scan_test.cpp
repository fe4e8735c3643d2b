#include "platform/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::size_t RunByBytes(const std::string& s, std::size_t from, std::size_t n, bool json) {
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[from + i]);
    if (c < 0x20 || c > 0x7E || (json && (c == '"' || c == '\\'))) break;
    ++i;
  }
  return i;
}

}  // namespace

// Every byte value at every place of runs shorter and longer than a vector,
// against the byte-by-byte answer.
TEST(ByteScan, PrintableRunStopsAtTheFirstByteThatEndsIt) {
  for (int stop = 0; stop < 256; ++stop)
    for (std::size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 40u})
      for (std::size_t at = 0; at <= length; ++at) {
        // A stop byte just outside the range on either side is never seen.
        std::string s(length + 2, static_cast<char>(stop));
        for (std::size_t i = 1; i <= length; ++i) s[i] = 'a';
        if (at < length) s[1 + at] = static_cast<char>(stop);
        for (bool json : {false, true})
          ASSERT_EQ(PrintableRun(s.data() + 1, length, json), RunByBytes(s, 1, length, json))
              << stop << " " << length << " " << at << " " << json;
      }
}

TEST(ByteScan, FindEitherFindsTheFirstOfTwoBytes) {
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 33u})
    for (std::size_t a = 0; a <= length; ++a)
      for (std::size_t b = 0; b <= length; ++b) {
        std::string s(length, 'x');
        if (a < length) s[a] = 'A';
        if (b < length) s[b] = 'a';
        const std::size_t want = std::min(a, b);
        ASSERT_EQ(FindEither(s.data(), length, 'A', 'a'), want) << length << " " << a << " " << b;
      }
}

// Against a search of an upper-cased copy, over texts long and short, the
// needle at every place, and bytes whose case bit alone differs from a
// letter's ('@' and '`' beside 'A', '[' beside '{').
TEST(ByteScan, FindIgnoringCaseFindsWhatASearchOfTheUpperCasedTextFinds) {
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  };
  const std::string needles[] = {"A", "AB", "CHESS", "[A@", "A\x81", "ZZZZZZZZZZZZZZZZZZZZ", "0-9"};
  for (const std::string& needle : needles)
    for (std::size_t length : {0u, 1u, 5u, 15u, 16u, 17u, 40u, 70u})
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += "@`{[abAB\x81\xA1 cChHsS"[(i * 7 + at) % 17];
        if (at + needle.size() <= length) {
          std::string placed = needle;
          // The needle in the text in mixed case.
          for (std::size_t k = 0; k < placed.size(); k += 2)
            if (placed[k] >= 'A' && placed[k] <= 'Z') placed[k] = static_cast<char>(placed[k] + 32);
          text.replace(at, needle.size(), placed);
        }
        const std::size_t found = upper(text).find(needle);
        ASSERT_EQ(FindIgnoringCase(text.data(), text.size(), needle),
                  found == std::string::npos ? text.size() : found)
            << needle << " in " << text;
      }
}
