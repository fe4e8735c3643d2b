/*
 * Draws the titled, shadowed box that help text sits in, with a footer written over its bottom
 * edge afterwards.
 */
#include "screen/help_box.h"

#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "screen/primitives.h"
#include "text/format.h"

namespace {

constexpr int kLeft = 11, kWidth = 60;
constexpr char kDoubleLine = '\xCD';

}  // namespace

void DrawHelpFrame(int top, int height) {
  TextColor(kRed);
  TextBackground(kLightGray);
  GotoXY(kLeft, top);
  DrawFrame(height, kWidth);
  // With top 5 and height 10, the shadow covers row 4 from column 13, and columns 71-72 down to
  // row 13.
  CastShadow(kLeft + 2, top - 1, kWidth, kLeft + kWidth, 2, top + height - 2);
  GotoXY(kLeft + 1, top);
  Write(CentreText("\xB5 HELP \xC6", kWidth - 2, kDoubleLine));
}

void WriteHelpFooter(int top, int height, const Text& text) {
  TextColor(kRed);
  TextBackground(kLightGray);
  GotoXY(kLeft + 1, top + height - 1);
  Write(CentreText(text, kWidth - 2, kDoubleLine));
}
