#include "screen/dialogs.h"

#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/text_screen.h"
#include "screen/keys.h"
#include "screen/primitives.h"
#include "screen/stored_screens.h"
#include "text/format.h"

namespace {

constexpr int kBlack = 0, kGreen = 2, kWhite = 15;
constexpr char kLowerHalfBlock = static_cast<char>(220);
constexpr char kUpperHalfBlock = static_cast<char>(223);

// A button on the box's button row: its label in White on Green with a
// half-block shadow one column to the right and half a row below.
struct Button {
  const char* label;
  int column;
};
constexpr Button kYes{" Y ", 29}, kNo{" N ", 39}, kEsc{" ESC ", 49};
constexpr int kButtonRow = 14;

void DrawButton(const Button& button, int box_background) {
  const Text label(button.label);
  TextColor(kWhite);
  TextBackground(kGreen);
  GotoXY(button.column, kButtonRow);
  Write(label);
  TextColor(kBlack);
  TextBackground(box_background);
  Write(Text(1, kLowerHalfBlock));
  GotoXY(button.column + 1, kButtonRow + 1);
  Write(Text(label.size(), kUpperHalfBlock));
}

// The answer whose button label (not its shadow) is at the screen place,
// or 0.
int ButtonAt(ScreenPoint place, bool esc_offered) {
  struct Answer {
    const Button& button;
    int code;
  };
  const Answer answers[] = {{kYes, 'Y'}, {kNo, 'N'}, {kEsc, key::kEsc}};
  for (const Answer& answer : answers) {
    if (answer.code == key::kEsc && !esc_offered) continue;
    const int width = static_cast<int>(Text(answer.button.label).size());
    if (place.row == kButtonRow && place.column >= answer.button.column &&
        place.column < answer.button.column + width)
      return answer.code;
  }
  return 0;
}

}  // namespace

int ConfirmBox(int foreground, int background, const Text& line1, const Text& line2,
               bool esc_offered) {
  WholeScreenSave box;

  Window(15, 10, 65, 15);
  TextBackground(background);
  TextColor(foreground);
  ClrScr();
  Window(1, 1, kScreenColumns, kScreenRows);
  GotoXY(15, 10);
  DrawFrame(6, 51);

  CastShadow(17, 9, 51, 66, 2, 14);

  GotoXY(16, 11);
  Write(CentreText(line1, 49, ' '));
  GotoXY(16, 12);
  Write(CentreText(line2, 49, ' '));

  DrawButton(kYes, background);
  DrawButton(kNo, background);
  if (esc_offered) DrawButton(kEsc, background);

  // Extended keys come back as 200 and more, so they never match an answer.
  for (;;) {
    int code = ReadKeyOrClickCode();
    if (code == key::kClick) code = ButtonAt(ClickPlace(), esc_offered);
    if (code == 'Y' || code == 'N') return code;
    if (code == key::kEsc && esc_offered) return code;
  }
}

void NoticeBox(const Text& line1, const Text& line2, int16_t entry, StatusPainter paint) {
  WholeScreenSave box;
  DrawErrorFrameBox(line1, line2);
  // The status area under the box keeps its clock and lamps running.
  do {
    if (paint) paint(entry, Text());
  } while (!KeyOrClickPressed());
  ReadKeyOrClickCode();  // discarded, an extended key with its scan code; a click too
}
