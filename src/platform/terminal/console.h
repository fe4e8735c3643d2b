// The CRT-like console over the text buffer: a window, a cursor relative to
// it, the text attribute, clearing, inserting lines, and writing that wraps
// at the window's right edge and scrolls at its bottom. All plain memory.
#pragma once

#include <cstdint>
#include <string_view>

struct ConsoleWindow {
  int left = 1, top = 1, right = 80, bottom = 25;  // screen columns and rows, inclusive
  friend bool operator==(const ConsoleWindow&, const ConsoleWindow&) = default;
};

// What a pop-up remembers and puts back: window, cursor and colours.
struct ConsoleState {
  ConsoleWindow window;
  int cursor_column = 1, cursor_row = 1;  // screen positions
  uint8_t attr = 0x07;
  friend bool operator==(const ConsoleState&, const ConsoleState&) = default;
};

// Sets the window (screen coordinates) and puts the cursor at its (1,1).
// Coordinates outside the screen or reversed leave everything unchanged.
void Window(int left, int top, int right, int bottom);
ConsoleWindow CurrentWindow();

// Cursor relative to the window; positions outside the window are ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();
// The cursor as a screen position.
int CursorColumn();
int CursorRow();

// A text colour of 16 or more blinks; a background is taken modulo 8.
void TextColor(int colour);
void TextBackground(int colour);
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);

void ClrScr();   // the window in the text attribute; cursor to (1,1)
void ClrEol();   // from the cursor to the window's right edge
void InsLine();  // a blank line at the cursor's row; the window's last row is lost
// Writes each byte as its glyph (no byte is a control here), wrapping at the
// window's right edge and scrolling the window at its bottom.
void Write(std::string_view bytes);
void WriteChar(uint8_t ch);
void WriteLn();  // CR LF: column 1 of the next row, scrolling at the bottom

ConsoleState SaveConsoleState();
void RestoreConsoleState(const ConsoleState& state);

// Cursor shape as scan lines; a start line with bit 5 set hides the cursor.
void SetCursorShape(uint8_t start, uint8_t end);
uint8_t CursorShapeStart();
uint8_t CursorShapeEnd();
bool CursorVisible();

// Back to power-on state: whole-screen window, cursor (1,1), LightGray on Black.
void ResetConsole();
