#include "listing/listing_file.h"

#include <cstring>

#include "listing/entry_line.h"
#include "listing/listing_save.h"

namespace {

// Sorts the lines as a listing file is read: header lines are the other
// lines before the first entry line; the other lines after it are dropped.
// header_only stops at the first entry line.
int SortLines(TextReader& reader, ListingLineSink& lines, bool header_only, bool& too_many) {
  too_many = false;
  std::string raw;
  int entries = 0, number = 0;
  bool at_end = false;
  do {
    if (int e = reader.ReadLine(raw, at_end)) return e;
    ++number;
    if (IsEntryLine(raw)) {
      if (header_only) break;
      if (entries == ListingTable::kCapacity) {
        // The rest is not read: nothing of this file is kept.
        too_many = true;
        lines.Clear();
        break;
      }
      ++entries;
      lines.Entry(raw);
    } else if (entries == 0) {
      lines.Header(raw);
    } else {
      lines.Dropped(number, raw);
    }
  } while (!at_end);
  return 0;
}

class HeaderLines final : public ListingLineSink {
 public:
  explicit HeaderLines(std::vector<Text>& header) : header_(header) {}
  void Header(std::string& raw) override { header_.emplace_back(std::move(raw)); }
  void Entry(std::string&) override {}
  void Clear() override { header_.clear(); }

 private:
  std::vector<Text>& header_;
};

constexpr std::size_t kBlock = 64 * 1024;
static_assert(kBlock >= Text::kMaxLength);

}  // namespace

int ReadListing(TextReader& reader, ListingLineSink& lines, bool& too_many, ReadStamp& stamp) {
  return ReadStamped(
      reader, [&] { return SortLines(reader, lines, false, too_many); }, [&] { lines.Clear(); },
      stamp);
}

int ReadListingHeader(TextReader& reader, std::vector<Text>& header) {
  HeaderLines lines(header);
  bool too_many = false;
  return SortLines(reader, lines, true, too_many);
}

void ListingTableLines::Header(std::string& raw) {
  if (header_) header_->emplace_back(std::move(raw));
}

void ListingTableLines::Entry(std::string& raw) {
  // Most listings hold more than a handful of entries.
  constexpr int kFirstRoom = 64;
  if (entries_.count() == 0) entries_.Reserve(kFirstRoom);
  entries_.Append(Text(std::move(raw)));
}

void ListingTableLines::Clear() {
  entries_.Clear();
  if (header_) header_->clear();
}

void ListingLines::Clear() {
  header.clear();
  entries.clear();
  dropped.clear();
}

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
