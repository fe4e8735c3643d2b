#include "listing/sort/listing_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/entry_line.h"
#include "listing/sort/sort_keys.h"

namespace {

// The classic Shell sort over an array of slots; slot a must come after
// the slot being inserted when greater(a, it).
template <typename Slot, typename Greater>
void ShellSortSlots(std::vector<Slot>& slots, Greater greater) {
  const int count = static_cast<int>(slots.size());
  int h = 1;
  while (h <= count) h = 3 * h + 1;
  do {
    h /= 3;
    for (int i = h; i < count; ++i) {
      const Slot v = slots[static_cast<std::size_t>(i)];
      int j = i;
      while (j >= h && greater(slots[static_cast<std::size_t>(j - h)], v)) {
        slots[static_cast<std::size_t>(j)] = slots[static_cast<std::size_t>(j - h)];
        j -= h;
      }
      slots[static_cast<std::size_t>(j)] = v;
    }
  } while (h > 1);
}

// Puts entry order[k] (0-based) at position k + 1, following each cycle of
// the permutation so every entry is moved once and nothing is allocated
// beyond the order itself, which the walk uses up.
void Reorder(ListingTable& listing, std::vector<int>& order) {
  constexpr int kDone = -1;
  const int count = static_cast<int>(order.size());
  for (int start = 0; start < count; ++start) {
    if (order[static_cast<std::size_t>(start)] == kDone) continue;
    if (order[static_cast<std::size_t>(start)] == start) {
      order[static_cast<std::size_t>(start)] = kDone;
      continue;
    }
    ListingEntry held = std::move(listing[start + 1]);
    int j = start;
    for (;;) {
      const int k = order[static_cast<std::size_t>(j)];
      order[static_cast<std::size_t>(j)] = kDone;
      if (k == start) {
        listing[j + 1] = std::move(held);
        break;
      }
      listing[j + 1] = std::move(listing[k + 1]);
      j = k;
    }
  }
}

// Asks for the text of an entry some way ahead while the key of this one
// is worked out: the texts lie wherever the heap put them, and after an
// earlier sort far from their neighbours in the table.
constexpr int kFetchAhead = 16;
void FetchAhead(const ListingTable& listing, int i, int count) {
  if (i + kFetchAhead <= count) __builtin_prefetch(listing[i + kFetchAhead].text.view().data());
}

// Entry positions fit in the low 16 bits of a slot; the key takes the rest.
constexpr int kIndexBits = 16;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
static_assert(ListingTable::kCapacity <= static_cast<int>(kIndexMask));

// The lines a sort orders, 0-based: a listing table's entries 1..count, or
// plain views of lines.
struct TableLines {
  const ListingTable& listing;
  std::string_view operator()(int i) const { return listing[i + 1].text.view(); }
  void Ahead(int i, int count) const { FetchAhead(listing, i + 1, count); }
};
struct ViewLines {
  const std::vector<std::string_view>& lines;
  std::string_view operator()(int i) const { return lines[static_cast<std::size_t>(i)]; }
  void Ahead(int, int) const {}
};

// The sort by a number worked out once per entry: order receives the
// position each line comes from. Every comparison and every move touches
// only the slots; the steps are those of the sort on the entries
// themselves, so the order, ties included, is the same.
template <typename Lines>
void OrderByNumber(const Lines& lines, int count, int64_t (*key_of)(std::string_view),
                   std::vector<int>& order) {
  std::vector<int64_t> keys(static_cast<std::size_t>(count));
  int64_t low = INT64_MAX, high = INT64_MIN;
  for (int i = 0; i < count; ++i) {
    lines.Ahead(i, count);
    const int64_t key = key_of(lines(i));
    keys[static_cast<std::size_t>(i)] = key;
    low = std::min(low, key);
    high = std::max(high, key);
  }
  order.resize(static_cast<std::size_t>(count));
  if (static_cast<uint64_t>(high) - static_cast<uint64_t>(low) <= (UINT64_MAX >> kIndexBits)) {
    // The usual case: key and position packed in one word. a's key is the
    // greater exactly when a exceeds b with b's position bits all set.
    std::vector<uint64_t> slots(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      slots[static_cast<std::size_t>(i)] =
          ((static_cast<uint64_t>(keys[static_cast<std::size_t>(i)]) - static_cast<uint64_t>(low))
           << kIndexBits) |
          static_cast<uint64_t>(i);
    ShellSortSlots(slots, [](uint64_t a, uint64_t b) { return a > (b | kIndexMask); });
    for (int i = 0; i < count; ++i)
      order[static_cast<std::size_t>(i)] = static_cast<int>(slots[static_cast<std::size_t>(i)] & kIndexMask);
  } else {
    struct Slot {
      int64_t key;
      int from;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) slots[static_cast<std::size_t>(i)] = {keys[static_cast<std::size_t>(i)], i};
    ShellSortSlots(slots, [](const Slot& a, const Slot& b) { return a.key > b.key; });
    for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = slots[static_cast<std::size_t>(i)].from;
  }
}

void SortByNumber(ListingTable& listing, int count, int64_t (*key_of)(std::string_view)) {
  if (count < 2) return;
  std::vector<int> order;
  OrderByNumber(TableLines{listing}, count, key_of, order);
  Reorder(listing, order);
}

// CompareLines orders bytes by their upper-case form and then by their raw
// code; ranking every byte that way once turns the comparison into a plain
// comparison of ranks, of which the first 14 are packed into two numbers.
// A text reads as if followed by 0 bytes, which rank lowest.
constexpr std::array<uint8_t, 256> LineRanks() {
  std::array<uint8_t, 256> rank{};
  for (int c = 0; c < 256; ++c) {
    const int upper = (c >= 'a' && c <= 'z') ? c - 32 : c;
    int below = 0;  // bytes that come before c
    for (int d = 0; d < 256; ++d) {
      const int d_upper = (d >= 'a' && d <= 'z') ? d - 32 : d;
      if (d_upper < upper || (d_upper == upper && d < c)) ++below;
    }
    rank[static_cast<std::size_t>(c)] = static_cast<uint8_t>(below);
  }
  return rank;
}
constexpr std::array<uint8_t, 256> kLineRank = LineRanks();

// The ranks of bytes 1-8, then those of bytes 9-14 above the entry's
// position; the whole lines decide when both agree.
struct LineSlot {
  uint64_t first, second;
};

uint64_t PackRanks(std::string_view s, std::size_t from, std::size_t count) {
  uint64_t packed = 0;
  for (std::size_t i = from; i < from + count; ++i)
    packed = (packed << 8) | (i < s.size() ? kLineRank[static_cast<unsigned char>(s[i])] : 0);
  return packed;
}

// DateValue of the date field with spaces removed at both ends.
int64_t DateKey(std::string_view line) {
  std::string_view field =
      line.substr(std::min<std::size_t>(line.size(), kDateColumn - 1), kDateWidth);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  return DateValueOf(field);
}

// The size field, columns 13-21 as far as the line reaches.
int64_t SizeKey(std::string_view line) {
  if (line.size() < kSizeColumn) return SizeValue(std::string_view());
  return SizeValue(line.substr(kSizeColumn - 1, kSizeWidth));
}

// The name sort's order, as OrderByNumber gives it.
template <typename Lines>
void OrderByName(const Lines& lines, int count, std::vector<int>& order) {
  std::vector<LineSlot> slots(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    lines.Ahead(i, count);
    const std::string_view line = lines(i);
    slots[static_cast<std::size_t>(i)] = {PackRanks(line, 0, 8),
                                          (PackRanks(line, 8, 6) << kIndexBits) | static_cast<uint64_t>(i)};
  }
  ShellSortSlots(slots, [&lines](const LineSlot& a, const LineSlot& b) {
    if (a.first != b.first) return a.first > b.first;
    if ((a.second ^ b.second) >> kIndexBits) return a.second > b.second;
    return CompareLines(lines(static_cast<int>(a.second & kIndexMask)),
                        lines(static_cast<int>(b.second & kIndexMask))) == 1;
  });
  order.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    order[static_cast<std::size_t>(i)] = static_cast<int>(slots[static_cast<std::size_t>(i)].second & kIndexMask);
}

}  // namespace

void SortByNameQuietly(ListingTable& listing, int count) {
  if (count < 2) return;
  std::vector<int> order;
  OrderByName(TableLines{listing}, count, order);
  Reorder(listing, order);
}

void SortLinesByKind(std::vector<std::string_view>& lines, SortKind kind) {
  const int count = static_cast<int>(lines.size());
  if (count < 2) return;
  std::vector<int> order;
  switch (kind) {
    case kSortAlpha: OrderByName(ViewLines{lines}, count, order); break;
    case kSortDate: OrderByNumber(ViewLines{lines}, count, DateKey, order); break;
    case kSortSize: OrderByNumber(ViewLines{lines}, count, SizeKey, order); break;
    default: return;
  }
  std::vector<std::string_view> sorted(lines.size());
  for (std::size_t i = 0; i < sorted.size(); ++i)
    sorted[i] = lines[static_cast<std::size_t>(order[i])];
  lines.swap(sorted);
}

void SortByDate(ListingTable& listing, int count) { SortByNumber(listing, count, DateKey); }

void SortBySize(ListingTable& listing, int count) { SortByNumber(listing, count, SizeKey); }

void SortByKind(ListingTable& listing, SortKind kind, int count) {
  switch (kind) {
    case kSortAlpha: SortByNameQuietly(listing, count); break;
    case kSortDate: SortByDate(listing, count); break;
    case kSortSize: SortBySize(listing, count); break;
    default: break;
  }
}
