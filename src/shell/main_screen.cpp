/*
 * Paints the fixed screen from the outside in: title frame, optional notice, lamp brackets, hint
 * frame, then nested windows cleared to blue and black. Each step draws inside the window set
 * before it, so the order matters, and the list window is left set at the end.
 */
#include "shell/main_screen.h"

#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "screen/primitives.h"
#include "screen/status_row.h"
#include "text/format.h"

bool DesqViewPresent = false;

namespace {

constexpr char kDoubleLine = '\xCD';  // ═
const Text kTitle = "\xB5 ORVANTO v" ORVANTO_DOS_VERSION " \xC6";
const Text kArrowHint = "\xB5  \x18 and \x19 To Select \xC6";
const Text kHelpHint = "\xB5 ALT-H for Help \xC6";

}  // namespace

uint16_t DesqViewVersion() {
  // The presence call answers AL = FFh where no DesqView runs, which is
  // always the case here.
  const uint16_t version = 0;
  if (version != 0) DesqViewPresent = true;
  return version;
}

void PaintMainScreen() {
  TextColor(kBlack);
  ClrScr();
  GotoXY(1, 1);
  Window(1, 1, 80, 25);
  TextBackground(kLightGray);
  ClrScr();

  GotoXY(1, 1);
  DrawFrame(3, 80);
  GotoXY(2, 1);
  Write(CentreText(kTitle, 78, kDoubleLine));
  WriteLn();

  TextColor(kBlack);
  TextBackground(kLightGray);
  if (DesqViewPresent) {
    GotoXY(3, 2);
    TextColor(kGreen);
    Write("DesqView Version " + NumberText(DesqViewVersion() >> 8) + "." +
          NumberText(DesqViewVersion() & 0xFF) + " Detected.");
    TextColor(kBlack);
  }

  GotoXY(6, 3);
  // Padding each bracket to 15 cells starts them at columns 6, 21, 36, 51 and 66, two left of the
  // lamp labels PaintShiftLamps writes.
  for (const char* bracket : {"[      ]", "[     ]", "[       ]", "[     ]"})
    Write(PadRight(bracket, 15, kDoubleLine));
  Write("[      ]");

  GotoXY(1, 22);
  DrawFrame(3, 80);
  GotoXY(2, 22);
  Write(CentreText(kArrowHint, 78, kDoubleLine));
  GotoXY(2, 24);
  Write(CentreText(kHelpHint, 78, kDoubleLine));

  Window(1, 4, 80, 21);
  TextBackground(kBlue);
  ClrScr();
  // One row less at the top and bottom than the blue window, which leaves a blue band on rows 4
  // and 21.
  Window(1, 5, 80, 20);
  TextBackground(kBlack);
  ClrScr();
  SetListWindow();
}
