/*
 * Keeps a bar and a 14-row page in step over a list reached only through the ListItems callbacks.
 * The paging functions repaint the whole window, while steps and clicks repaint just the rows that
 * change. They all rely on the list window being current, and on current - bar_row + 1 being the
 * item on row 1.
 */
#include "screen/list_view.h"

#include "platform/clock.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"

namespace {

// The last click that moved a bar, for telling a double click.
struct LastClick {
  // Identifies the list, so clicks on equal item numbers in two lists never pair up.
  const ListItems* items = nullptr;
  int item = 0;
  int64_t at_ms = 0;
};
LastClick g_last_click;

// Clears the window in the list's normal colours and paints items from
// `top` on rows 1.. up to 14 rows.
void PaintPage(const ListView& view, int top) {
  SetTextAttr(Attr(kCyan, kBlack));
  ClrScr();
  const int last = view.items->last();
  for (int row = 1; row <= kListRows && top + row - 1 <= last; ++row)
    view.items->paint(top + row - 1, row, false);
}

}  // namespace

bool AtFirst(const ListView& view) { return view.current <= view.items->first; }
bool AtLast(const ListView& view) { return view.current >= view.items->last(); }

void PaintBar(const ListView& view) { view.items->paint(view.current, view.bar_row, true); }

void FirstPage(ListView& view) {
  PaintPage(view, view.items->first);
  view.current = view.items->first;
  view.bar_row = 1;
  PaintBar(view);
}

void PageFromCurrent(ListView& view) {
  PaintPage(view, view.current);
  view.bar_row = 1;
  PaintBar(view);
}

void LastPage(ListView& view) {
  const int last = view.items->last();
  // With items 1 to 30 the top is 17 and the bar lands on row 14; with 1 to 5 the top stays 1 and
  // the bar is on row 5.
  const int top =
      last - (kListRows - 1) > view.items->first ? last - (kListRows - 1) : view.items->first;
  PaintPage(view, top);
  view.current = last;
  view.bar_row = last - top + 1;
  PaintBar(view);
}

void StepDown(ListView& view) {
  // Painting the old row as normal also sets the colours of the row a scroll opens.
  view.items->paint(view.current, view.bar_row, false);
  if (view.bar_row == kListRows)
    WriteLn();  // scrolls the window up one row
  else
    ++view.bar_row;
  ++view.current;
  PaintBar(view);
}

void StepUp(ListView& view) {
  view.items->paint(view.current, view.bar_row, false);
  if (view.bar_row == 1) {
    GotoXY(1, 1);
    InsLine();
  } else {
    --view.bar_row;
  }
  --view.current;
  PaintBar(view);
}

void PageUp(ListView& view) {
  const int first = view.items->first;
  // From item 20 this gives 7; from item 10 it stops at first.
  view.current = view.current - kPageStep > first ? view.current - kPageStep : first;
  PageFromCurrent(view);
}

void PageDown(ListView& view) {
  const int last = view.items->last();
  view.current = view.current < last - kPageStep ? view.current + kPageStep : last;
  PageFromCurrent(view);
}

ListClick ClickOnList(ListView& view, ScreenPoint place) {
  const ConsoleWindow window = CurrentWindow();
  const int row = place.row - window.top + 1;
  if (place.column < window.left || place.column > window.right || row < 1 ||
      row > kListRows || place.row > window.bottom)
    return ListClick::kMissed;
  // With item 20 on row 5, a click on row 8 means item 23.
  const int item = view.current - view.bar_row + row;
  if (item < view.items->first || item > view.items->last()) return ListClick::kMissed;
  const int64_t now = ElapsedMilliseconds();
  // The bar must still be on the item, so moving it away by key between two clicks breaks the
  // pair.
  const bool twice = g_last_click.items == view.items && g_last_click.item == item &&
                     item == view.current && now - g_last_click.at_ms <= kDoubleClickMs;
  if (twice) {
    // Forgetting the pair makes a quick third click count as a first one.
    g_last_click = LastClick{};
    return ListClick::kTwice;
  }
  g_last_click = LastClick{view.items, item, now};
  if (item != view.current) {
    view.items->paint(view.current, view.bar_row, false);
    view.current = item;
    view.bar_row = row;
    PaintBar(view);
  }
  return ListClick::kMoved;
}
