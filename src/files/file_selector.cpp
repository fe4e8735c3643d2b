#include "files/file_selector.h"

#include "editor/description_editor.h"
#include "files/catalog_files.h"
#include "files/delete_entries.h"
#include "files/file_help.h"
#include "files/file_list.h"
#include "files/file_status.h"
#include "files/move_entries.h"
#include "files/resize_area.h"
#include "files/sorting_box.h"
#include "files/tagged_export.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "listing/sort/listing_sort.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "records/area_table.h"
#include "records/current_area.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/list_view.h"
#include "screen/primitives.h"

namespace {

void ToggleTag(FileListView& view) {
  ListingEntry& entry = Listing[view.current];
  if (entry.tagged == 0) {
    entry.tagged = 1;
    ++TaggedCount;
  } else {
    entry.tagged = 0;
    --TaggedCount;
  }
  if (!AtLast(view))
    StepDown(view);
  else
    PaintBar(view);
}

// Tags or untags every entry and recolours the list rows.
void TagAll(FileListView& view, bool tag) {
  for (int i = 1; i <= Listing.count(); ++i) Listing[i].tagged = tag ? 1 : 0;
  TaggedCount = tag ? static_cast<uint16_t>(Listing.count()) : 0;
  RecolourRows(view, tag);
}

void SortThenFirstPage(FileListView& view, void (*sort)(ListingTable& listing, int count)) {
  sort(Listing, Listing.count());
  FirstPage(view);
}

// The editor repaints the bar row itself; the cursor stands at its column 1.
void EditCurrent(FileListView& view) {
  ListingEntry& entry = Listing[view.current];
  entry.text = EditDescription(entry.text, static_cast<int16_t>(view.current), false,
                               ShowFileStatus);
}

void CatalogThenFirstPage(FileListView& view) {
  CatalogNewFiles(static_cast<int16_t>(view.current));
  FirstPage(view);
}

// What stops a key before its command runs. A CD-ROM notice, when the row
// has one, is checked first; then the row's condition.
enum class Needs : uint8_t {
  kNothing,
  kNotFirst,       // current <= 1: refused
  kNotLast,        // current >= count: refused
  kEntries,        // ListingEmpty: refused
  kEntriesQuietly  // ListingEmpty: ignored without a sound
};

struct KeyCommand {
  int code;
  Needs needs;
  // Shown instead of the command in a CD-ROM area (nullptr: allowed there).
  const char* cd_rom_line1;
  const char* cd_rom_line2;
  // The command changes the listing: ListingChanged is set once accepted.
  bool changes;
  void (*run)(FileListView& view);
};

constexpr KeyCommand kKeyTable[] = {
    {key::kUp, Needs::kNotFirst, nullptr, nullptr, false, [](FileListView& v) { StepUp(v); }},
    {key::kDown, Needs::kNotLast, nullptr, nullptr, false, [](FileListView& v) { StepDown(v); }},
    {key::kPgUp, Needs::kNotFirst, nullptr, nullptr, false, [](FileListView& v) { PageUp(v); }},
    {key::kPgDn, Needs::kNotLast, nullptr, nullptr, false, [](FileListView& v) { PageDown(v); }},
    {key::kHome, Needs::kNotFirst, nullptr, nullptr, false, [](FileListView& v) { FirstPage(v); }},
    {key::kEnd, Needs::kNotLast, nullptr, nullptr, false, [](FileListView& v) { LastPage(v); }},
    {key::kSpace, Needs::kEntries, nullptr, nullptr, false, ToggleTag},
    {key::kAltT, Needs::kEntries, nullptr, nullptr, false, [](FileListView& v) { TagAll(v, true); }},
    {key::kAltU, Needs::kEntries, nullptr, nullptr, false, [](FileListView& v) { TagAll(v, false); }},
    {key::kF2, Needs::kEntries, nullptr, nullptr, true,
     [](FileListView& v) { SortThenFirstPage(v, SortByName); }},
    {key::kF3, Needs::kEntries, nullptr, nullptr, true,
     [](FileListView& v) { SortThenFirstPage(v, SortByDate); }},
    {key::kF4, Needs::kEntries, nullptr, nullptr, true,
     [](FileListView& v) { SortThenFirstPage(v, SortBySize); }},
    {'E', Needs::kEntries, nullptr, nullptr, true, EditCurrent},
    {key::kF8, Needs::kNothing, "CDROM Areas Can Not ", "Contain New Files", false,
     CatalogThenFirstPage},
    {key::kF1, Needs::kEntries, "You Can Not Re-Size CDROM Files", "", true, ResizeArea},
    {key::kF10, Needs::kEntriesQuietly, nullptr, nullptr, false,
     [](FileListView&) { ExportTagged(); }},
    {key::kAltH, Needs::kNothing, nullptr, nullptr, false,
     [](FileListView& v) { ShowFileHelp(static_cast<int16_t>(v.current), ShowFileStatus); }},
    // The delete and move commands check their own conditions, in their
    // own order, and set ListingChanged themselves.
    {'D', Needs::kNothing, nullptr, nullptr, false, DeleteCurrentFile},
    {key::kAltD, Needs::kNothing, nullptr, nullptr, false, DeleteTaggedFiles},
    {'U', Needs::kNothing, nullptr, nullptr, false, UncatalogCurrent},
    {key::kCtrlU, Needs::kNothing, nullptr, nullptr, false, UncatalogTagged},
    {'M', Needs::kEntries, "You Can Not Move CDROM Files", "", false, MoveCurrentFile},
    {key::kAltM, Needs::kEntries, "You Can Not Move CDROM Files", "", false, MoveTaggedFiles},
};

const KeyCommand* FindCommand(int code) {
  for (const KeyCommand& command : kKeyTable)
    if (command.code == code) return &command;
  return nullptr;
}

// Runs the key's command, or gives its refusal.
void Dispatch(FileListView& view, const KeyCommand& command) {
  if (command.cd_rom_line1 != nullptr && CurrentAreaCdRom) {
    NoticeBox(command.cd_rom_line1, command.cd_rom_line2, static_cast<int16_t>(view.current),
              ShowFileStatus);
    return;
  }
  bool allowed = true;
  switch (command.needs) {
    case Needs::kNothing:
      break;
    case Needs::kNotFirst:
      allowed = !AtFirst(view);
      break;
    case Needs::kNotLast:
      allowed = !AtLast(view);
      break;
    case Needs::kEntries:
    case Needs::kEntriesQuietly:
      allowed = !ListingEmpty;
      break;
  }
  if (!allowed) {
    if (command.needs != Needs::kEntriesQuietly) Beep();
    return;
  }
  if (command.changes) ListingChanged = true;
  command.run(view);
}

// True when the operator really leaves; ESC to the question stays.
bool ConfirmLeaving(FileListView& view) {
  if (!ListingChanged) return true;
  int answer = ConfirmBox(kWhite, kRed, CurrentAreaName, "Has Been Changed. Save? ", true);
  if (answer == 'Y') {
    SaveResult saved = SaveListing(CurrentAreaPath, CurrentAreaIndex + 1, CurrentAreaCdRom);
    if (saved == SaveResult::kBusy) {
      // Another ORVANTO is rewriting there; the operator stays and can
      // save again in a moment.
      NoticeBox(CurrentAreaName, "Is Busy - Not Saved, Try Again", view.current, ShowFileStatus);
      FirstPage(view);
      return false;
    }
    if (saved == SaveResult::kSavedOverAnotherVersion) {
      // The host rewrote the file while the area was open: the operator's
      // version stands, the host's is kept as the backup.
      Text listing = ListingFileNameFor(CurrentAreaPath, CurrentAreaIndex + 1, CurrentAreaCdRom)
                         .Copy(CurrentAreaPath.size() + 1, 12);
      NoticeBox(listing + " Was Changed Meanwhile", "SFFILES.BAK Holds That Version",
                view.current, ShowFileStatus);
    }
    return true;
  }
  if (answer == 'N') return true;
  FirstPage(view);
  return false;
}

}  // namespace

void SelectFile() {
  FileListView view;
  ListingChanged = false;
  FirstPage(view);
  for (;;) {
    GotoXY(1, view.bar_row);
    do ShowFileStatus(static_cast<int16_t>(view.current), kSelectFileTitle);
    while (!KeyOrClickPressed());
    int code = ReadKeyOrClickCode();
    // A click moves the bar; on the bar's row again at once it is ENTER,
    // which the file selector has no use for.
    if (code == key::kClick && ClickOnList(view, ClickPlace()) == ListClick::kTwice)
      code = key::kEnter;
    if (code == key::kEsc) {
      if (ConfirmLeaving(view)) return;
      continue;
    }
    // Any other key not in the table is ignored without a sound.
    if (const KeyCommand* command = FindCommand(code)) Dispatch(view, *command);
  }
}
