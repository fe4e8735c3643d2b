#include "listing/listing_sort.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "listing/entry_line.h"
#include "listing/listing.h"
#include "listing/sort_keys.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/format.h"
#include "screen/primitives.h"

namespace {

// Where the name sort's box sits in the window, and what it shows.
constexpr int kBoxColumn = 32, kBoxRow = 7, kBoxWidth = 20;
constexpr uint8_t kBoxAttribute = 240;  // black blinking on light grey
constexpr const char* kSortingText = "    Sorting    ";

// Entry a must come after the entry being inserted when greater(key of a,
// its key); the inserted entry's key is computed once per insertion.
template <typename KeyOf, typename Greater>
void ShellSort(int count, KeyOf key_of, Greater greater) {
  int h = 1;
  while (h <= count) h = 3 * h + 1;
  do {
    h /= 3;
    for (int i = h + 1; i <= count; ++i) {
      ListingEntry v = std::move(Listing[i]);
      const auto& v_key = key_of(v.text);
      int j = i;
      while (j > h && greater(key_of(Listing[j - h].text), v_key)) {
        Listing[j] = std::move(Listing[j - h]);
        j -= h;
      }
      Listing[j] = std::move(v);
    }
  } while (h > 1);
}

const Text& WholeLine(const Text& line) { return line; }

bool LineGreater(const Text& a, const Text& b) { return CompareLines(a, b) == 1; }

bool KeyGreater(int64_t a, int64_t b) { return a > b; }

// DateValue of the date field with spaces removed at both ends.
int64_t DateKey(const Text& line) {
  std::string_view field = line.view().substr(std::min<std::size_t>(line.size(), kDateColumn - 1), kDateWidth);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  return DateValueOf(field);
}

int64_t SizeKey(const Text& line) { return SizeValue(line.Copy(kSizeColumn, kSizeWidth)); }

}  // namespace

void SortByNameQuietly(int count) {
  ShellSort(count, WholeLine, LineGreater);
}

void SortByName(int count) {
  int x = WhereX(), y = WhereY();
  uint8_t attr = TextAttr();
  GotoXY(kBoxColumn, kBoxRow);
  ScreenSave save = SaveScreenRect(1, kBoxWidth);
  SetTextAttr(kBoxAttribute);
  Write(kSortingText);
  if (ActiveBackend()) PresentScreen();  // a long sort keeps the box in view
  SortByNameQuietly(count);
  GotoXY(kBoxColumn, kBoxRow);
  RestoreScreenRect(1, kBoxWidth, save);
  GotoXY(x, y);
  SetTextAttr(attr);
}

void SortByDate(int count) { ShellSort(count, DateKey, KeyGreater); }

void SortBySize(int count) { ShellSort(count, SizeKey, KeyGreater); }

void SortByKind(SortKind kind, int count) {
  switch (kind) {
    case kSortAlpha: SortByNameQuietly(count); break;
    case kSortDate: SortByDate(count); break;
    case kSortSize: SortBySize(count); break;
    default: break;
  }
}
