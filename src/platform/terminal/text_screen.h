// The emulated 80x25 colour text buffer: 2000 cells of a code page 437
// character and an attribute byte (background * 16 + foreground, + 128 blink).
#pragma once

#include <array>
#include <cstdint>

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenColumns * kScreenRows;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using ScreenCells = std::array<Cell, kScreenCells>;

// Cell number of screen position (column, row), both from 1.
constexpr int CellIndex(int column, int row) { return (row - 1) * kScreenColumns + (column - 1); }

// The one text buffer the program draws into; backends copy it out.
ScreenCells& TextBuffer();
