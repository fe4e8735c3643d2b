// The DEC private modes of a terminal that saves and restores them as
// xterm does (CSI ? Pm h / l / s / r), replayed from the bytes a program
// wrote, for tests of what a program leaves the terminal's settings at.
//
//   PrivateModes modes({{1036, true}});      // metaSendsEscape set by the user
//   modes.Replay(term.output());
//   EXPECT_TRUE(modes.Set(1036));            // given back as it was
#pragma once

#include <map>
#include <string_view>

class PrivateModes {
 public:
  // The modes set before the program started; every other mode is reset.
  explicit PrivateModes(std::map<int, bool> initial = {}) : modes_(std::move(initial)) {}

  // Applies every CSI ? Pm h, l, s and r in bytes, in order.
  void Replay(std::string_view bytes);
  bool Set(int mode) const;
  // How many times the mode was set or reset (0: the program never touched it).
  int Changes(int mode) const;

 private:
  std::map<int, bool> modes_, saved_;
  std::map<int, int> changes_;
};
