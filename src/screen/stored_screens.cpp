#include "screen/stored_screens.h"

#include "platform/terminal/backend.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/runtime_stop.h"
#include "platform/terminal/text_screen.h"
#include "screen/keys.h"
#include "screen/primitives.h"
#include "text/format.h"

namespace {

// The run-length codes of a stored image. The byte values are the images'
// own and must not change.
constexpr uint8_t kFg = 0;       // 0-15: foreground
constexpr uint8_t kBg = 16;      // 16-23: background
constexpr uint8_t kNewRow = 24;  // next row, back to the start column
constexpr uint8_t kSpaces = 25;  // count byte n follows: n + 1 spaces
constexpr uint8_t kRun = 26;     // count byte n and a character follow: n + 1 copies
constexpr uint8_t kBlinkToggle = 27;   // toggles the blink bit
constexpr uint8_t kFirstChar = 32;

void PutCell(int cell, uint8_t ch, uint8_t attr) {
  // The images are laid out to stay on the screen; a cell that would fall
  // off the buffer is dropped rather than written past it.
  if (cell >= 0 && cell < kScreenCells) TextBuffer()[cell] = Cell{ch, attr};
}

void PresentIfShown() {
  if (ActiveBackend()) PresentScreen();
}

}  // namespace

// clang-format off
constexpr uint8_t ErrorFrameImage[73] = {
    kFg + 15, kBg + 7, 218, kRun, 14 - 1, 196, 180, ' ', kFg + 4, 'E', 'R', 'R', 'O', 'R', ' ',
    kFg + 15, 195, kRun, 14 - 1, 196, kFg + 8, 191, kNewRow,
    kFg + 15, 179, kSpaces, 37 - 1, kFg + 8, 179, kNewRow,
    kFg + 15, 179, kSpaces, 37 - 1, kFg + 8, 179, kNewRow,
    kFg + 15, 179, kSpaces, 37 - 1, kFg + 8, 179, kNewRow,
    kFg + 15, 179, kSpaces, 37 - 1, kFg + 8, 179, kNewRow,
    kFg + 15, 179, kSpaces, 37 - 1, kFg + 8, 179, kNewRow,
    kFg + 15, 179, kSpaces, 37 - 1, kFg + 8, 179, kNewRow,
    kFg + 15, 192, kFg + 8, kRun, 37 - 1, 196, 217, kNewRow,
};

constexpr uint8_t NotFoundImage[240] = {
    kFg + 8, kBg + 7, 218, kRun, 78 - 1, 196, kFg + 15, 191, kNewRow,
    kFg + 8, 179, kSpaces, 78 - 1, kFg + 15, 179, kNewRow,
    kFg + 8, 179, kSpaces, 28 - 1, kFg, 'S', 'F', 'F', 'A', 'R', 'E', 'A', '.', 'D', 'A', 'T',
    ' ', 'N', 'O', 'T', ' ', 'F', 'O', 'U', 'N', 'D', '!', kSpaces, 28 - 1, kFg + 15, 179,
    kNewRow,
    kFg + 8, 179, kSpaces, 78 - 1, kFg + 15, 179, kNewRow,
    kFg + 8, 179, kSpaces, 7 - 1, kFg, 'P', 'l', 'e', 'a', 's', 'e', ' ', 'r', 'u', 'n', ' ',
    't', 'h', 'i', 's', ' ', 'p', 'r', 'o', 'g', 'r', 'a', 'm', ' ', 'f', 'r', 'o', 'm', ' ',
    't', 'h', 'e', ' ', 's', 'a', 'm', 'e', ' ', 'd', 'i', 'r', 'e', 'c', 't', 'o', 'r', 'y',
    ' ', 'a', 's', ' ', 'S', 'F', 'F', 'A', 'R', 'E', 'A', '.', 'D', 'A', 'T', '.', kSpaces,
    8 - 1, kFg + 15, 179, kNewRow,
    kFg + 8, 179, kSpaces, 78 - 1, kFg + 15, 179, kNewRow,
    kFg + 8, 179, kSpaces, 14 - 1, kFg, 'T', 'h', 'i', 's', ' ', 'i', 's', ' ', 't', 'h', 'e',
    ' ', 'd', 'i', 'r', 'e', 'c', 't', 'o', 'r', 'y', ' ', 'w', 'h', 'e', 'r', 'e', ' ', 'S',
    'P', 'I', 'T', 'F', 'I', 'R', 'E', '.', 'E', 'X', 'E', ' ', 'r', 'e', 's', 'i', 'd', 'e',
    's', '.', kSpaces, 15 - 1, kFg + 15, 179, kNewRow,
    kFg + 8, 179, kSpaces, 78 - 1, kFg + 15, 179, kNewRow,
    kFg + 8, 179, kSpaces, 28 - 1, kFg, 'R', 'e', 'm', 'e', 'd', 'y', ' ', 'a', 'n', 'd', ' ',
    't', 'r', 'y', ' ', 'a', 'g', 'a', 'i', 'n', '.', kSpaces, 29 - 1, kFg + 15, 179, kNewRow,
    kFg + 8, 192, kFg + 15, kRun, 78 - 1, 196, 217, kNewRow,
};

// The closing banner: a double frame over rows 1-20 around the name in
// shaded block letters, what the program is for, and a word of thanks.
constexpr uint8_t ExitImage[714] = {
    // top edge
    kBg + 1, kFg + 11, 201, kRun, 78 - 1, 205, 187, kNewRow,
    186, kSpaces, 78 - 1, 186, kNewRow,
    // the name in block letters, with a shade
    186, kSpaces, 3 - 1, kFg + 14, kRun, 6 - 1, 219, kSpaces, 3 - 1, kRun, 8 - 1, 219,
    kSpaces, 3 - 1, 219, 219, kSpaces, 6 - 1, 219, 219, kSpaces, 3 - 1, kRun, 6 - 1, 219,
    kSpaces, 3 - 1, 219, 219, kSpaces, 6 - 1, 219, 219, ' ', kRun, 10 - 1, 219, kSpaces, 3 - 1,
    kRun, 6 - 1, 219, kSpaces, 3 - 1, kFg + 11, 186, kNewRow,
    186, ' ', kFg + 14, 219, 219, ' ', kFg, kRun, 5 - 1, 176, kFg + 14, 219, 219, ' ', 219, 219,
    kFg, kRun, 6 - 1, 176, kFg + 14, 219, 219, ' ', 219, 219, kFg, 176, kSpaces, 5 - 1,
    kFg + 14, 219, 219, kFg, 176, kFg + 14, 219, 219, ' ', kFg, kRun, 5 - 1, 176, kFg + 14, 219,
    219, ' ', kRun, 4 - 1, 219, kSpaces, 4 - 1, 219, 219, kFg, 176, ' ', 176, 176, 176,
    kFg + 14, 219, 219, kFg, kRun, 5 - 1, 176, kFg + 14, 219, 219, ' ', kFg, kRun, 5 - 1, 176,
    kFg + 14, 219, 219, ' ', kFg + 11, 186, kNewRow,
    186, ' ', kFg + 14, 219, 219, kFg, 176, kSpaces, 5 - 1, kFg + 14, 219, 219, kFg, 176,
    kFg + 14, kRun, 8 - 1, 219, ' ', kFg, 176, 176, kFg + 14, 219, 219, kFg, 176,
    kSpaces, 5 - 1, kFg + 14, 219, 219, kFg, 176, kFg + 14, kRun, 10 - 1, 219, kFg, 176,
    kFg + 14, 219, 219, kFg, 176, 176, kFg + 14, 219, 219, kSpaces, 2 - 1, 219, 219, kFg, 176,
    kSpaces, 4 - 1, kFg + 14, 219, 219, kFg, 176, kSpaces, 4 - 1, kFg + 14, 219, 219, kFg, 176,
    kSpaces, 5 - 1, kFg + 14, 219, 219, kFg, 176, kFg + 11, 186, kNewRow,
    186, ' ', kFg + 14, 219, 219, kFg, 176, kSpaces, 5 - 1, kFg + 14, 219, 219, kFg, 176,
    kFg + 14, 219, 219, kFg, kRun, 4 - 1, 176, kFg + 14, 219, 219, kFg, 176, kSpaces, 3 - 1,
    176, kFg + 14, 219, 219, kSpaces, 2 - 1, 219, 219, ' ', kFg, 176, 176, kFg + 14, 219, 219,
    kFg, kRun, 6 - 1, 176, kFg + 14, 219, 219, kFg, 176, kFg + 14, 219, 219, kFg, 176,
    kSpaces, 2 - 1, 176, kFg + 14, kRun, 4 - 1, 219, kFg, 176, kSpaces, 4 - 1, kFg + 14, 219,
    219, kFg, 176, kSpaces, 4 - 1, kFg + 14, 219, 219, kFg, 176, kSpaces, 5 - 1, kFg + 14, 219,
    219, kFg, 176, kFg + 11, 186, kNewRow,
    186, kSpaces, 2 - 1, kFg, 176, kFg + 14, kRun, 6 - 1, 219, ' ', kFg, 176, 176, kFg + 14,
    219, 219, kFg, 176, kSpaces, 4 - 1, 176, kFg + 14, 219, 219, kSpaces, 4 - 1, kFg, 176,
    kFg + 14, 219, 219, ' ', kFg, 176, 176, kSpaces, 2 - 1, kFg + 14, 219, 219, kFg, 176,
    kSpaces, 5 - 1, kFg + 14, 219, 219, kFg, 176, kFg + 14, 219, 219, kFg, 176, kSpaces, 4 - 1,
    176, kFg + 14, 219, 219, kFg, 176, kSpaces, 4 - 1, kFg + 14, 219, 219, kFg, 176,
    kSpaces, 5 - 1, 176, kFg + 14, kRun, 6 - 1, 219, ' ', kFg, 176, 176, kFg + 11, 186, kNewRow,
    186, kSpaces, 4 - 1, kFg, kRun, 6 - 1, 176, kSpaces, 3 - 1, 176, 176, kSpaces, 6 - 1, 176,
    176, kSpaces, 5 - 1, 176, 176, kSpaces, 5 - 1, 176, 176, kSpaces, 6 - 1, 176, 176, ' ', 176,
    176, kSpaces, 6 - 1, 176, 176, kSpaces, 5 - 1, 176, 176, kSpaces, 7 - 1, kRun, 6 - 1, 176,
    kSpaces, 2 - 1, kFg + 11, 186, kNewRow,
    // rule
    186, kSpaces, 9 - 1, kFg + 14, 254, kFg + 3, kRun, 58 - 1, 196, kFg + 14, 254,
    kSpaces, 9 - 1, kFg + 11, 186, kNewRow,
    186, kSpaces, 78 - 1, 186, kNewRow,
    // what it is
    186, kSpaces, 19 - 1, kFg + 15, 'F', 'i', 'l', 'e', ' ', 'a', 'r', 'e', 'a', ' ', 'm', 'a',
    'i', 'n', 't', 'e', 'n', 'a', 'n', 'c', 'e', ' ', 'f', 'o', 'r', ' ', kFg + 11, 'S', 'p',
    'i', 't', 'f', 'i', 'r', 'e', ' ', kFg + 15, 'h', 'o', 's', 't', 's', kSpaces, 19 - 1,
    kFg + 11, 186, kNewRow,
    186, kSpaces, 78 - 1, 186, kNewRow,
    // what it does
    186, kSpaces, 11 - 1, kFg + 7, 's', 'o', 'r', 't', 'i', 'n', 'g', ' ', kFg + 11, 249, ' ',
    kFg + 7, 'c', 'a', 't', 'a', 'l', 'o', 'g', 'u', 'i', 'n', 'g', ' ', kFg + 11, 249, ' ',
    kFg + 7, 'd', 'e', 's', 'c', 'r', 'i', 'p', 't', 'i', 'o', 'n', 's', ' ', kFg + 11, 249,
    ' ', kFg + 7, 'm', 'o', 'v', 'i', 'n', 'g', ' ', kFg + 11, 249, ' ', kFg + 7, 't', 'a', 'g',
    'g', 'i', 'n', 'g', kSpaces, 12 - 1, kFg + 11, 186, kNewRow,
    186, kSpaces, 78 - 1, 186, kNewRow,
    // rule
    186, kSpaces, 9 - 1, kFg + 14, 254, kFg + 3, kRun, 58 - 1, 196, kFg + 14, 254,
    kSpaces, 9 - 1, kFg + 11, 186, kNewRow,
    186, kSpaces, 78 - 1, 186, kNewRow,
    // thanks
    186, kSpaces, 25 - 1, kFg + 10, 'T', 'h', 'a', 'n', 'k', ' ', 'y', 'o', 'u', ' ', 'f', 'o',
    'r', ' ', 'u', 's', 'i', 'n', 'g', ' ', kFg + 14, 'O', 'R', 'V', 'A', 'N', 'T', 'O',
    kFg + 10, '.', kSpaces, 25 - 1, kFg + 11, 186, kNewRow,
    186, kSpaces, 19 - 1, kFg + 7, 'Y', 'o', 'u', 'r', ' ', 'f', 'i', 'l', 'e', ' ', 'a', 'r',
    'e', 'a', 's', ' ', 'a', 'r', 'e', ' ', 'i', 'n', ' ', 'o', 'r', 'd', 'e', 'r', '.',
    kSpaces, 2 - 1, 'G', 'o', 'o', 'd', 'b', 'y', 'e', '!', kSpaces, 20 - 1, kFg + 11, 186,
    kNewRow,
    186, kSpaces, 78 - 1, 186, kNewRow,
    // bottom edge
    200, kRun, 78 - 1, 205, 188,
};
// clang-format on

// A short initialiser list would leave zeros at the end of an image without
// a word from the compiler; each image's last byte is known.
static_assert(ErrorFrameImage[72] == kNewRow && NotFoundImage[239] == kNewRow);
static_assert(ExitImage[713] == 188);

void DrawCrunched(const uint8_t* image, int length, int column, int row) {
  int line_start = CellIndex(column, row);
  int out = line_start;
  uint8_t attr = 0;
  for (int i = 0; i < length; ++i) {
    const uint8_t b = image[i];
    if (b >= kFirstChar) {
      PutCell(out++, b, attr);
    } else if (b < kBg) {
      attr = static_cast<uint8_t>((attr & 0xF0) | b);
    } else if (b < kNewRow) {
      attr = static_cast<uint8_t>((attr & 0x8F) | ((b - kBg) << 4));
    } else if (b == kNewRow) {
      line_start += kScreenColumns;
      out = line_start;
    } else if (b == kSpaces) {
      if (i + 1 >= length) break;  // a cut-off run writes nothing
      const int n = image[++i] + 1;
      for (int k = 0; k < n; ++k) PutCell(out++, ' ', attr);
    } else if (b == kRun) {
      if (i + 2 >= length) break;
      const int n = image[i + 1] + 1;
      const uint8_t ch = image[i + 2];
      i += 2;
      for (int k = 0; k < n; ++k) PutCell(out++, ch, attr);
    } else if (b == kBlinkToggle) {
      attr ^= 0x80;
    }
    // 28-31 mean nothing.
  }
}

void DrawErrorFrameBox(const Text& first, const Text& second) {
  DrawCrunched(ErrorFrameImage, sizeof ErrorFrameImage, 20, 9);
  CastShadow(23, 8, 38, 59, 3, 15);
  TextColor(kBlack);
  TextBackground(kLightGray);
  GotoXY(21, 12);
  Write(CentreText(first, 37, ' '));
  GotoXY(21, 13);
  Write(CentreText(second, 37, ' '));
  TextColor(kDarkGray);
  GotoXY(21, 16);
  Write(CentreText("[ Hit a Key ]", 37, static_cast<char>(196)));
}

void ShowErrorBox(const Text& first, const Text& second) {
  WholeScreenSave box;
  DrawErrorFrameBox(first, second);
  ReadKeyCode();  // any key, an extended one read whole
}

void ShowNotFoundScreen() {
  TextBackground(kBlack);
  ClrScr();
  DrawCrunched(NotFoundImage, sizeof NotFoundImage, 1, 1);
  // One empty row between the box and the shell prompt that follows.
  GotoXY(1, 12);
  PresentIfShown();
  EndProgram(0);
}

void ShowExitScreen(bool all_in_order) {
  TextBackground(kBlack);
  ClrScr();
  DrawCrunched(ExitImage, sizeof ExitImage, 1, 1);
  if (!all_in_order) {
    // The banner's word that the areas are in order holds only when none
    // was left alone.
    TextColor(kLightGray);
    TextBackground(kBlue);
    GotoXY(2, 18);
    Write(CentreText("Some file areas were left as they were: see below.  Goodbye!", 78, ' '));
    TextBackground(kBlack);
  }
  GotoXY(1, 22);
  PresentIfShown();
}
