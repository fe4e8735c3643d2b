#include "listing/listing_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "listing/entry_line.h"

namespace {

// Sorts each line read as a header or an entry line, as a listing file is
// read: header lines are the other lines before the first entry line; the
// other lines after it are not kept. on_header and on_entry answer false to
// stop reading.
template <typename OnHeader, typename OnEntry>
int ClassifyLines(TextReader& reader, std::string& raw, OnHeader on_header, OnEntry on_entry) {
  bool in_header = true;
  bool at_end = false;
  do {
    if (int e = reader.ReadLine(raw, at_end)) return e;
    if (IsEntryLine(raw)) {
      in_header = false;
      if (!on_entry()) break;
    } else if (in_header) {
      on_header();
    }
  } while (!at_end);
  return 0;
}

constexpr std::size_t kBlock = 64 * 1024;
static_assert(kBlock >= Text::kMaxLength);

}  // namespace

void ListingText::Clear() {
  header.clear();
  entries.clear();
  // The first block serves the next listing.
  if (blocks_.size() > 1) blocks_.resize(1);
  next_ = blocks_.empty() ? nullptr : blocks_.front().get();
  left_ = blocks_.empty() ? 0 : kBlock;
}

std::string_view ListingText::Keep(std::string_view line) {
  // An empty line needs no room, and before the first block there is none
  // to copy into.
  if (line.empty()) return {};
  if (line.size() > left_) {
    // Lines are at most 255 bytes long: a block always holds one.
    blocks_.emplace_back(new char[kBlock]);
    next_ = blocks_.back().get();
    left_ = kBlock;
  }
  std::memcpy(next_, line.data(), line.size());
  std::string_view kept(next_, line.size());
  next_ += line.size();
  left_ -= line.size();
  return kept;
}

int ReadListingText(TextReader& reader, ListingText& text, bool& too_many) {
  too_many = false;
  std::string raw;
  int e = ClassifyLines(
      reader, raw, [&] { text.header.push_back(text.Keep(raw)); },
      [&] {
        if (text.entries.size() >= static_cast<std::size_t>(ListingTable::kCapacity)) {
          too_many = true;
          return false;
        }
        text.entries.push_back(text.Keep(raw));
        return true;
      });
  if (too_many) text.entries.clear();
  return e;
}

int ReadListingLines(TextReader& reader, std::vector<Text>* header, ListingTable* entries,
                     bool& too_many) {
  too_many = false;
  const int first_new = entries ? entries->count() + 1 : 0;
  // Most listings hold more than a handful of entries.
  constexpr int kFirstRoom = 64;
  if (entries && entries->count() == 0) entries->Reserve(kFirstRoom);
  std::string raw;
  int e = ClassifyLines(
      reader, raw, [&] { if (header) header->push_back(Text(std::move(raw))); },
      [&] {
        if (!entries) return false;
        if (!too_many && !entries->Append(Text(std::move(raw)))) too_many = true;
        return true;
      });
  if (e) return e;
  if (too_many)
    while (entries->count() >= first_new) entries->Remove(entries->count());
  return 0;
}
