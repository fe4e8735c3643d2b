#include "editor/edit_help.h"

#include <algorithm>

#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "records/system_record.h"
#include "screen/help_box.h"
#include "screen/keys.h"
#include "screen/primitives.h"
#include "text/format.h"

namespace {

constexpr int kTop = 5, kHeight = 15;
constexpr int kTextColumn = 12, kTextWidth = 58;
constexpr char kDoubleLine = '\xCD';

}  // namespace

int DescriptionLines() { return std::clamp<int>(DescriptionLineCount(), 1, 5); }

void ShowEditHelp() {
  WholeScreenSave box;
  DrawHelpFrame(kTop, kHeight);
  GotoXY(kTextColumn, kTop);
  Write(CentreText("\xB5 EDIT HELP \xC6", kTextWidth, kDoubleLine));

  const Text lines[] = {
      "Type Your Description Here",
      "ESC To Abort Edit",
      "<ENTER> To Move To Next Line",
      "  <ENTER> On Last Line To Finish",
      "You have " + NumberText(DescriptionLines()) + " Lines For The Description",
  };
  TextColor(kBlack);
  int row = 7;
  for (const Text& line : lines) {
    GotoXY(kTextColumn, row++);
    Write(CentreText(line, kTextWidth, ' '));
  }
  WriteHelpFooter(kTop, kHeight, "\xB5 Hit A Key \xC6");

  // The status area is left as it stands while the help is up.
  ReadKeyCode();
}
