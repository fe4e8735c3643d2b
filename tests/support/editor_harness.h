// Test support for the description editor: key scripts written as sums of
// pieces, and a harness with a system record in C:\SF\ and a one-entry Listing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "platform/terminal/backend.h"
#include "platform/terminal/pc_keys.h"
#include "platform/text.h"
#include "support/host_builder.h"
#include "support/screen_harness.h"

using Script = std::vector<PcKey>;

inline Script Typed(std::string_view chars) {
  Script s;
  for (unsigned char c : chars) s.push_back({c, 0});
  return s;
}
inline Script Ext(uint8_t scan) { return {{0, scan}}; }
inline Script Times(int n, const Script& piece) {
  Script s;
  for (int i = 0; i < n; ++i) s.insert(s.end(), piece.begin(), piece.end());
  return s;
}
inline Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline const Script kEnterKey{{13, 0}}, kBackspaceKey{{8, 0}}, kEscKey{{27, 0}};
// The description separator, as a string to join expected lines with.
inline const std::string kSep(1, '\x02');

// s padded with spaces to width (longer texts are kept whole).
inline std::string PadTo(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// The entry every test edits unless it says otherwise, and its fixed part.
inline const std::string kOldEntry = EntryLine("FILE.ZIP", 512, "05-17-96", "Old description");
inline const std::string kPrefix = kOldEntry.substr(0, 33);

class EditorHarness : public ScreenHarness {
 protected:
  void SetUp() override;
  void TearDown() override;

  // SFSYSTEM.DAT in C:\SF\ with these fields.
  void WriteSystem(uint8_t lines, uint8_t capitalise = 0, uint8_t uploader = 0,
                   const std::string& sysop = "Sysop");
  void Press(const Script& script) {
    for (PcKey k : script) keys.AddKey(k);
  }
  // EditDescription on entry 1 with the recording status painter.
  Text Edit(const Text& text, bool no_redraw = true);

  // The status painter the tests hand to the editor: it records what it
  // was last given, and how often it ran.
  static void RecordPaint(int16_t entry, const Text& title);
  static int paints;
  static int16_t painted_entry;
  static std::string painted_title;

  HostBuilder host;
};
