// The paged list that the area selector and the file selector both show in
// the list window: a page of item rows with a bar on the current item,
// stepping one row with the window scrolling at its edges, paging by 13.
#pragma once

#include <cstdint>

#include "platform/terminal/backend.h"

// Rows of the list window and the step of PgUp/PgDn.
inline constexpr int kListRows = 14;
inline constexpr int kPageStep = 13;

// What a list view lists: items first..last(). The last is asked afresh
// each time, as commands add and remove entries.
struct ListItems {
  int first;
  int (*last)();
  // Writes `item` on window row `row`, in the bar's colours or a normal
  // row's, and leaves those colours as the text attribute: a row the window
  // opens when it scrolls takes the colours of the row painted just before.
  void (*paint)(int item, int row, bool bar);
};

struct ListView {
  const ListItems* items;
  int current;      // item under the bar, first..last
  int bar_row = 1;  // list window row of the bar, 1..kListRows
};

bool AtFirst(const ListView& view);
bool AtLast(const ListView& view);

void PaintBar(const ListView& view);
// The first item on row 1 under the bar, the window cleared first.
void FirstPage(ListView& view);
// The current item on row 1 under the bar, the page filled from it.
void PageFromCurrent(ListView& view);
// The last item under the bar, on the last row that holds an item.
void LastPage(ListView& view);
// Move the bar one item, scrolling the window at its edges. The caller has
// refused the step at the list's end.
void StepDown(ListView& view);
void StepUp(ListView& view);
// 13 items back or on, stopping at the list's ends, the page then filled
// from the new current item. The caller has refused it at the end it moves to.
void PageUp(ListView& view);
void PageDown(ListView& view);

// What a click of the mouse did to a list.
enum class ListClick : uint8_t {
  kMissed,  // not on a row that holds an item: nothing happens
  kMoved,   // the bar is on the item clicked (maybe where it was)
  kTwice,   // the bar's row clicked again within kDoubleClickMs: ENTER there
};
inline constexpr int kDoubleClickMs = 400;
// A click at the screen place on the list in the current window (the list
// window): the bar goes to the item on that row, the window scrolling
// nothing.
ListClick ClickOnList(ListView& view, ScreenPoint place);
