#include "listing/listing.h"

ListingTable Listing;
bool ListingEmpty = false;
bool ListingChanged = false;

bool ListingTable::Append(const Text& line, uint8_t tagged) {
  if (count() >= kCapacity) return false;
  entries_.push_back({line, tagged});
  return true;
}

bool ListingTable::Append(Text&& line, uint8_t tagged) {
  if (count() >= kCapacity) return false;
  entries_.push_back({std::move(line), tagged});
  return true;
}

bool ListingTable::Insert(int i, const ListingEntry& entry) {
  if (count() >= kCapacity || i < 1 || i > count() + 1) return false;
  entries_.insert(entries_.begin() + (i - 1), entry);
  return true;
}

void ListingTable::Remove(int i) {
  if (i < 1 || i > count()) return;
  entries_.erase(entries_.begin() + (i - 1));
}

void ListingTable::Clear() {
  entries_.clear();
  entries_.shrink_to_fit();
}

void FreeListing(int count) {
  if (count < 1) return;
  if (count >= Listing.count()) {
    Listing.Clear();
    return;
  }
  for (int i = count; i >= 1; --i) Listing.Remove(i);
}
