/*
 * Wraps a libvterm terminal: bytes given to Feed run through its parser, which updates the cells
 * and reports cursor visibility and bells through callbacks. Cells and cursor position are asked
 * of libvterm at each call, not kept here. Callers count from 1 and name the column first, while
 * libvterm counts from 0 and takes the row first.
 */
#include "support/emulated_screen.h"

#include <vterm.h>

#include "platform/cp437.h"

namespace {

// ANSI numbers colours red-green-blue from bit 0, the PC blue-green-red.
int BiosColour(const VTermColor& c, bool is_fg) {
  // Tested first, because a default colour still carries an indexed or direct value beside its
  // flag.
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -2;  // direct colour: never what we send
  int ansi = c.indexed.idx;
  if (ansi > 15) return -2;
  // Swaps bits 0 and 2 and keeps bit 1 and the bright bit 8: ANSI red 1 becomes 4, bright blue 12
  // becomes 9.
  return (ansi & 8) | ((ansi & 1) << 2) | (ansi & 2) | ((ansi >> 2) & 1);
}

// The ranges decide the length: U+2588 falls in the third and gives E2 96 88.
void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// Static functions that libvterm can call from C. The user pointer leads back to the screen, and
// returning 1 marks the event as handled.
struct EmulatedScreenCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<EmulatedScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean;
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<EmulatedScreen*>(user)->bells_;
    return 1;
  }
};

namespace {
// Filled by position, so the order must match libvterm's struct. It keeps only the address, hence
// the static table.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, EmulatedScreenCallbacks::SetTermProp, EmulatedScreenCallbacks::Bell,
    nullptr, nullptr, nullptr,
};
}  // namespace

std::string EmulatedCell::Utf8() const {
  std::string s;
  AppendUtf8(code_point, &s);
  return s;
}

int EmulatedCell::Cp437() const { return UnicodeToCp437(code_point); }

EmulatedScreen::EmulatedScreen(int columns, int rows) : columns_(columns), rows_(rows) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm holds on to this address, so the object must not move. Set before the reset, so that
  // properties announced by it arrive too.
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

EmulatedScreen::~EmulatedScreen() { vterm_free(vt_); }

void EmulatedScreen::Feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void EmulatedScreen::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  vterm_set_size(vt_, rows, columns);
}

void EmulatedScreen::SetAnswerSink(void (*sink)(const char*, size_t, void*), void* user) {
  vterm_output_set_callback(vt_, sink, user);
}

EmulatedCell EmulatedScreen::CellAt(int column, int row) const {
  EmulatedCell out;
  VTermScreenCell cell;
  VTermPos pos{row - 1, column - 1};
  // A position outside the screen reads as a default blank cell.
  if (!vterm_screen_get_cell(screen_, pos, &cell)) return out;
  // An erased cell holds 0, which is shown as a space.
  out.code_point = cell.chars[0] ? cell.chars[0] : U' ';
  out.fg = BiosColour(cell.fg, true);
  out.bg = BiosColour(cell.bg, false);
  out.blink = cell.attrs.blink;
  out.bold = cell.attrs.bold;
  out.reverse = cell.attrs.reverse;
  out.underline = cell.attrs.underline != 0;
  return out;
}

std::string EmulatedScreen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= columns_; ++c) AppendUtf8(CellAt(c, row).code_point, &s);
  return s;
}

int EmulatedScreen::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int EmulatedScreen::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

std::string EmulatedScreen::Dump() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) {
    char label[16];
    snprintf(label, sizeof label, "%2d|", r);
    s += label;
    s += RowText(r);
    s += "|\n";
  }
  char cursor[48];
  snprintf(cursor, sizeof cursor, "cursor (%d,%d) %s\n", cursor_column(), cursor_row(),
           cursor_visible_ ? "shown" : "hidden");
  return s + cursor;
}
