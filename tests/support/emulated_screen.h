// A terminal emulated in memory (libvterm): feed it the bytes a program
// writes, then read its cells, colours, cursor and modes. Used by the
// renderer tests directly and by PtyTerminal for programs in a pty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

// One cell as the emulated terminal shows it. Colours are given as the PC
// numbers them (0 Black, 1 Blue, ... 15 White), -1 for the terminal's default.
struct EmulatedCell {
  char32_t code_point = ' ';  // a blank cell reads as a space
  int fg = -1, bg = -1;
  bool blink = false, bold = false, reverse = false, underline = false;
  std::string Utf8() const;
  int Cp437() const;  // -1 when code page 437 has no such character
};

class EmulatedScreen {
 public:
  EmulatedScreen(int columns, int rows);
  ~EmulatedScreen();
  EmulatedScreen(const EmulatedScreen&) = delete;
  EmulatedScreen& operator=(const EmulatedScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Positions from 1, as on the PC screen.
  EmulatedCell CellAt(int column, int row) const;
  // The characters of a row as UTF-8, trailing blanks kept.
  std::string RowText(int row) const;
  int cursor_column() const;
  int cursor_row() const;
  bool cursor_visible() const { return cursor_visible_; }
  int bells() const { return bells_; }
  // Every row, for failure messages.
  std::string Dump() const;

  // Where the emulator's answers (to status requests) go; empty by default.
  void SetAnswerSink(void (*sink)(const char* bytes, size_t len, void* user), void* user);

 private:
  friend struct EmulatedScreenCallbacks;

  VTerm* vt_;
  VTermScreen* screen_;
  int columns_, rows_;
  bool cursor_visible_ = true;
  int bells_ = 0;
};
