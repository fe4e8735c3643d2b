// The in-memory Listing: the entry lines of the open area with their tag
// flags, 1-based like the operator's entry numbers, and its two flags.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"

struct ListingEntry {
  Text text;           // the entry line
  uint8_t tagged = 0;  // 1 = tagged
};

class ListingTable {
 public:
  // Every entry a listing file holds is kept, up to the 16-bit count; a
  // file with more is refused whole, never loaded in part.
  static constexpr int kCapacity = 32767;

  int count() const { return static_cast<int>(entries_.size()); }
  // Entries 1..count.
  ListingEntry& operator[](int i) { return entries_[static_cast<std::size_t>(i - 1)]; }
  const ListingEntry& operator[](int i) const { return entries_[static_cast<std::size_t>(i - 1)]; }

  // False (and nothing added) when the listing is full.
  bool Append(const Text& line, uint8_t tagged = 0);
  bool Append(Text&& line, uint8_t tagged = 0);
  // Puts an entry at position i (1..count+1), moving the later ones up.
  bool Insert(int i, const ListingEntry& entry);
  // Removes entry i, moving the later ones down.
  void Remove(int i);
  // Makes room for `count` entries without further allocation.
  void Reserve(int count) { entries_.reserve(static_cast<std::size_t>(count)); }
  // Releases every entry.
  void Clear();

 private:
  std::vector<ListingEntry> entries_;
};

// The open area's entries.
extern ListingTable Listing;
// Set while the area has no entries; entry 1 is then a placeholder.
extern bool ListingEmpty;
// Set by every change that leaving the file browser offers to save.
extern bool ListingChanged;

// Placeholders shown in place of entries; never written to a file.
inline constexpr const char* kNoFilesFound = "[No Files Found]";
inline constexpr const char* kEmptyListing = "[Empty]";

// Releases entries 1..count (count below 1 releases nothing).
void FreeListing(int count);
