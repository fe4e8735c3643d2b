#include "support/reference_sort.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "listing/entry_line.h"
#include "listing/sort/sort_keys.h"

namespace {

template <typename KeyOf, typename Greater>
void ShellSort(ListingTable& listing, int count, KeyOf key_of, Greater greater) {
  int h = 1;
  while (h <= count) h = 3 * h + 1;
  do {
    h /= 3;
    for (int i = h + 1; i <= count; ++i) {
      ListingEntry v = std::move(listing[i]);
      const auto& v_key = key_of(v.text);
      int j = i;
      while (j > h && greater(key_of(listing[j - h].text), v_key)) {
        listing[j] = std::move(listing[j - h]);
        j -= h;
      }
      listing[j] = std::move(v);
    }
  } while (h > 1);
}

const Text& WholeLine(const Text& line) { return line; }

bool LineGreater(const Text& a, const Text& b) { return CompareLines(a, b) == 1; }

bool KeyGreater(int64_t a, int64_t b) { return a > b; }

int64_t DateKey(const Text& line) {
  std::string_view field =
      line.view().substr(std::min<std::size_t>(line.size(), kDateColumn - 1), kDateWidth);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  return DateValueOf(field);
}

int64_t SizeKey(const Text& line) { return SizeValue(line.Copy(kSizeColumn, kSizeWidth)); }

}  // namespace

void ReferenceSortByName(ListingTable& listing, int count) {
  ShellSort(listing, count, WholeLine, LineGreater);
}

void ReferenceSortByDate(ListingTable& listing, int count) {
  ShellSort(listing, count, DateKey, KeyGreater);
}

void ReferenceSortBySize(ListingTable& listing, int count) {
  ShellSort(listing, count, SizeKey, KeyGreater);
}
