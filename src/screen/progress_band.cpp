/*
 * Paints progress over one screen row and puts the old contents back at the end. Advanced drops
 * reports that come too early or too soon after the last change, and passes the rest to Show,
 * which a wait message reaches directly. Show saves the row once and End restores it, both leaving
 * the caller's window, cursor and colours as they were.
 */
#include "screen/progress_band.h"

#include "platform/clock.h"
#include "platform/terminal/backend.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "text/format.h"

namespace {

constexpr int kBandRow = 4;
constexpr const char* kWaitingText = "Waiting for another ORVANTO";

// When the band last changed, whichever band changed it: one inside
// another (a copy within a move of many files) shares the rate.
int64_t g_changed_ms = 0;
// Without this, a clock reading below 100 would look like a change just made at 0.
bool g_ever_changed = false;

// Plain below a thousand, comma groups from there.
Text Figure(uint64_t value) {
  // Larger values are held at 4294967295, so the narrowing below cannot wrap.
  if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
  const auto v = static_cast<uint32_t>(value);
  return v < 1000 ? NumberText(static_cast<int32_t>(v)) : ThousandsText(v);
}

}  // namespace

Text ProgressText(const Text& label, ProgressBand::Figure figure, uint64_t done, uint64_t total) {
  if (figure == ProgressBand::Figure::kCount) return label + " " + Figure(done) + " of " + Figure(total);
  // A total of 0 reads as 100, which also avoids dividing by it; 3 of 8 gives 37, rounded down.
  const uint64_t percent = total == 0 ? 100 : done >= total ? 100 : done * 100 / total;
  return label + "  " + NumberText(static_cast<int32_t>(percent)) + "%";
}

ProgressBand::ProgressBand(const Text& label, Figure figure)
    : label_(label), figure_(figure), started_ms_(ElapsedMilliseconds()) {}

void ProgressBand::Advanced(uint64_t done, uint64_t total) {
  const int64_t now = ElapsedMilliseconds();
  if (now - started_ms_ < kQuietMs) return;
  // A clock set back (by a test) counts as long ago.
  if (g_ever_changed && now >= g_changed_ms && now - g_changed_ms < kRefreshMs) return;
  Show(ProgressText(label_, figure_, done, total));
}

void ProgressBand::WaitingForAnotherProgram() { Show(kWaitingText); }

void ProgressBand::Show(const Text& text) {
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, kScreenColumns, kScreenRows);
  GotoXY(1, kBandRow);
  // Only the first change saves the row; a later save would capture the band's own text.
  if (!shown_) under_ = SaveScreenRect(1, kScreenColumns);
  shown_ = true;
  TextColor(kWhite);
  TextBackground(kBlue);
  Write(CentreText(text, kScreenColumns, ' '));
  RestoreConsoleState(saved);
  // Wait messages count too, so an Advanced within the next 100 ms is skipped.
  g_changed_ms = ElapsedMilliseconds();
  g_ever_changed = true;
  if (ActiveBackend()) PresentScreen();
}

void ProgressBand::End() {
  // Lets the destructor follow an explicit End without restoring stale cells.
  if (!shown_) return;
  shown_ = false;
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, kScreenColumns, kScreenRows);
  GotoXY(1, kBandRow);
  RestoreScreenRect(1, kScreenColumns, under_);
  RestoreConsoleState(saved);
  if (ActiveBackend()) PresentScreen();
}
