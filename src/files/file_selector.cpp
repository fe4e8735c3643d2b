#include "files/file_selector.h"

#include "files/file_help.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "listing/listing_sort.h"
#include "platform/colours.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "records/area_table.h"
#include "records/current_area.h"
#include "screen/dialogs.h"
#include "screen/format.h"
#include "screen/keys.h"
#include "screen/primitives.h"
#include "screen/status_row.h"

uint16_t TaggedCount = 0;

namespace {

constexpr int kListRows = 14;
constexpr int kPageStep = 13;
constexpr int kRowWidth = 77;
const Text kTitle = "- Select A File To Work On -";

// Normal rows: Cyan, tagged LightRed, on Black. The bar: LightCyan, tagged
// Yellow, on Blue.
constexpr uint8_t kNormal = Attr(kCyan, kBlack), kNormalTagged = Attr(kLightRed, kBlack),
                  kBar = Attr(kLightCyan, kBlue), kBarTagged = Attr(kYellow, kBlue);

struct Selector {
  int current = 1;
  int bar_row = 1;
};

void PaintRow(int entry, int row, bool bar) {
  bool tagged = Listing[entry].tagged != 0;
  SetTextAttr(bar ? (tagged ? kBarTagged : kBar) : (tagged ? kNormalTagged : kNormal));
  GotoXY(1, row);
  Write(PadRight(Listing[entry].text.Copy(1, kRowWidth), kRowWidth, ' '));
}

void PaintBar(const Selector& s) { PaintRow(s.current, s.bar_row, true); }

// Clears the window and paints entries from `top` on rows 1.. up to 14 rows.
void PaintPage(int top) {
  SetTextAttr(kNormal);
  GotoXY(1, 1);
  ClrScr();
  for (int row = 1; row <= kListRows && top + row - 1 <= Listing.count(); ++row)
    PaintRow(top + row - 1, row, false);
}

void FirstPage(Selector& s) {
  PaintPage(1);
  s.current = 1;
  s.bar_row = 1;
  PaintBar(s);
}

void PageFromCurrent(Selector& s) {
  PaintPage(s.current);
  s.bar_row = 1;
  PaintBar(s);
}

void LastPage(Selector& s) {
  int top = Listing.count() > kListRows - 1 ? Listing.count() - (kListRows - 1) : 1;
  PaintPage(top);
  s.current = Listing.count();
  s.bar_row = Listing.count() - top + 1;
  PaintBar(s);
}

void StepDown(Selector& s) {
  PaintRow(s.current, s.bar_row, false);
  if (s.bar_row == kListRows)
    WriteLn();  // scrolls the window up one row
  else
    ++s.bar_row;
  ++s.current;
  PaintBar(s);
}

void StepUp(Selector& s) {
  PaintRow(s.current, s.bar_row, false);
  if (s.bar_row == 1) {
    GotoXY(1, 1);
    InsLine();
  } else {
    --s.bar_row;
  }
  --s.current;
  PaintBar(s);
}

void ToggleTag(Selector& s) {
  ListingEntry& entry = Listing[s.current];
  if (entry.tagged == 0) {
    entry.tagged = 1;
    ++TaggedCount;
  } else {
    entry.tagged = 0;
    --TaggedCount;
  }
  if (s.current < Listing.count())
    StepDown(s);
  else
    PaintBar(s);
}

// Tags or untags every entry and recolours all 14 list rows, the empty ones
// included, without repainting their characters.
void TagAll(Selector& s, bool tag) {
  for (int i = 1; i <= Listing.count(); ++i) Listing[i].tagged = tag ? 1 : 0;
  TaggedCount = tag ? static_cast<uint16_t>(Listing.count()) : 0;
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, 80, 25);
  for (int row = kListTop; row <= kListBottom; ++row) {
    GotoXY(2, row);
    SetAttributes(tag ? kNormalTagged : kNormal, kRowWidth);
  }
  RestoreConsoleState(saved);
  PaintBar(s);
}

void Sort(Selector& s, void (*sort)(int count)) {
  ListingChanged = true;
  sort(Listing.count());
  FirstPage(s);
}

// True when the operator really leaves; ESC to the question stays.
bool ConfirmLeaving(Selector& s) {
  if (!ListingChanged) return true;
  int answer = ConfirmBox(kWhite, kRed, CurrentAreaName, "Has Been Changed. Save? ", true);
  if (answer == 'Y') {
    if (SaveListing(CurrentAreaPath, CurrentAreaIndex + 1, CurrentAreaCdRom)) {
      // The host rewrote the file while the area was open: the operator's
      // version stands, the host's is kept as the backup.
      Text listing = ListingFileNameFor(CurrentAreaPath, CurrentAreaIndex + 1, CurrentAreaCdRom)
                         .Copy(CurrentAreaPath.size() + 1, 12);
      NoticeBox(listing + " Was Changed Meanwhile", "SFFILES.BAK Holds That Version",
                s.current, ShowFileStatus);
    }
    return true;
  }
  if (answer == 'N') return true;
  FirstPage(s);
  return false;
}

}  // namespace

void ShowFileStatus(int16_t entry, const Text& title) {
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, 80, 25);
  PaintShiftLamps();
  if (!title.empty()) {
    GotoXY(1, 4);
    TextColor(kWhite);
    TextBackground(kBlue);
    Write(CentreText(title, 80, ' '));
  }
  GotoXY(2, 21);
  TextColor(kYellow);
  TextBackground(kBlue);
  Write(CentreText(CurrentAreaName, 78, ' '));

  int shown = ListingEmpty ? entry - 1 : entry;
  int count = ListingEmpty ? Listing.count() - 1 : Listing.count();
  GotoXY(2, 23);
  TextColor(kRed);
  TextBackground(kLightGray);
  Write(CentreText("File # " + NumberText(shown) + " of " + NumberText(count) +
                       "    Tagged : " + NumberText(TaggedCount),
                   78, ' '));
  PaintDateMemoryClockRow(CurrentAreaCdRom);
  RestoreConsoleState(saved);
}

void SelectFile() {
  Selector s;
  ListingChanged = false;
  FirstPage(s);
  for (;;) {
    GotoXY(1, s.bar_row);
    do ShowFileStatus(static_cast<int16_t>(s.current), kTitle);
    while (!KeyPressed());
    int code = ReadKeyCode();
    bool at_top = s.current <= 1, at_bottom = s.current >= Listing.count();
    switch (code) {
      case key::kUp:
        if (at_top)
          Beep();
        else
          StepUp(s);
        break;
      case key::kDown:
        if (at_bottom)
          Beep();
        else
          StepDown(s);
        break;
      case key::kPgUp:
        if (at_top) {
          Beep();
          break;
        }
        s.current = s.current > kPageStep ? s.current - kPageStep : 1;
        PageFromCurrent(s);
        break;
      case key::kPgDn:
        if (at_bottom) {
          Beep();
          break;
        }
        s.current =
            s.current < Listing.count() - kPageStep ? s.current + kPageStep : Listing.count();
        PageFromCurrent(s);
        break;
      case key::kHome:
        if (at_top)
          Beep();
        else
          FirstPage(s);
        break;
      case key::kEnd:
        if (at_bottom)
          Beep();
        else
          LastPage(s);
        break;
      case key::kSpace:
        if (ListingEmpty)
          Beep();
        else
          ToggleTag(s);
        break;
      case key::kAltT:
      case key::kAltU:
        if (ListingEmpty)
          Beep();
        else
          TagAll(s, code == key::kAltT);
        break;
      case key::kF2:
        if (ListingEmpty)
          Beep();
        else
          Sort(s, SortByName);
        break;
      case key::kF3:
        if (ListingEmpty)
          Beep();
        else
          Sort(s, SortByDate);
        break;
      case key::kF4:
        if (ListingEmpty)
          Beep();
        else
          Sort(s, SortBySize);
        break;
      case key::kAltH:
        ShowFileHelp(static_cast<int16_t>(s.current));
        break;
      case key::kEsc:
        if (ConfirmLeaving(s)) return;
        break;
      default:
        break;  // not a command here: ignored without a sound
    }
  }
}
