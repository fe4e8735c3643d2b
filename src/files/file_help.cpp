#include "files/file_help.h"

#include <iterator>

#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "screen/help_box.h"
#include "screen/keys.h"
#include "screen/primitives.h"
#include "text/format.h"

namespace {

struct HelpLine {
  const char* label;
  const char* description;
};

constexpr HelpLine kPageOne[] = {
    {"M ", " Move a File"},       {"F8 ", " Catalog New Files"},
    {"ESC ", " Quit And Save"},   {"E ", " Edit Description"},
    {"F2 ", " Sort By Alphabet"}, {"F3 ", " Sort By Date"},
    {"F4 ", " Sort By Size"},     {"SPACE ", " TAG or UNTAG a File"},
    {"ALT-T ", " Tag ALL Files"}, {"ALT-U ", " Untag ALL Files"},
    {"D ", " Delete A File"},     {"U ", " Uncatalog A File"},
};

constexpr HelpLine kPageTwo[] = {
    {"ALT-D ", " Delete Tagged Files"},     {"ALT-M ", " Move All Tagged Files"},
    {"CTRL-U ", " Uncatalog Tagged Files"}, {"ALT-P ", " [Unused]"},
    {"F1 ", " Re-Size This Area"},
};

constexpr int kTop = 5, kHeight = 15;
constexpr int kFirstLineRow = 6;

}  // namespace

void DrawHelpPage(int page) {
  DrawHelpFrame(kTop, kHeight);

  TextColor(kBlack);
  const HelpLine* lines = page == 1 ? kPageOne : kPageTwo;
  int count = page == 1 ? std::size(kPageOne) : std::size(kPageTwo);
  for (int i = 0; i < count; ++i) {
    GotoXY(15, kFirstLineRow + i);
    Write(PadRight(lines[i].label, 30, '.') + lines[i].description);
  }

  Text footer = page == 1 ? " Page 1 of 2 - ENTER for Next Screen - ESC To End "
                          : " Page 2 of 2 - ENTER for Previous Screen - ESC To End ";
  WriteHelpFooter(kTop, kHeight, "\xB5" + footer + "\xC6");
}

void ShowFileHelp(int16_t entry, StatusPainter paint) {
  WholeScreenSave box;
  int page = 1;
  DrawHelpPage(page);
  for (;;) {
    do paint(entry, "");
    while (!KeyPressed());
    int code = ReadKeyCode();
    if (code == key::kEsc) break;
    if (code == key::kEnter) {
      page = page == 1 ? 2 : 1;
      DrawHelpPage(page);
    }
  }
}
