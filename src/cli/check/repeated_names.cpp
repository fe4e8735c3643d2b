#include "cli/check/repeated_names.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdint>

#include "listing/entry_file.h"
#include "listing/read/listing_file.h"
#include "platform/dos/dos_file.h"
#include "platform/dos_errors.h"
#include "platform/dos/dos_name.h"
#include "records/area_table.h"

namespace {

// A Bloom filter of 64-bit hashes: kBitsPerName bits a name as the filter
// was sized, kProbes bits a hash, so that about 1 name in 1,000 that was
// never added is taken for one that was.
class NameFilter {
 public:
  static constexpr uint64_t kBitsPerName = 10;
  static constexpr int kProbes = 7;
  explicit NameFilter(uint64_t names)
      : bits_(std::max<uint64_t>(names, 1024) * kBitsPerName), words_((bits_ + 63) / 64) {}
  void Add(uint64_t hash) {
    for (int i = 0; i < kProbes; ++i) {
      const uint64_t bit = Bit(hash, i);
      words_[bit / 64] |= uint64_t{1} << (bit % 64);
    }
  }
  bool MayHold(uint64_t hash) const {
    for (int i = 0; i < kProbes; ++i) {
      const uint64_t bit = Bit(hash, i);
      if ((words_[bit / 64] & (uint64_t{1} << (bit % 64))) == 0) return false;
    }
    return true;
  }

 private:
  // The probes of one hash, by double hashing, each brought into the
  // filter's range by a multiplication rather than a division.
  uint64_t Bit(uint64_t hash, int i) const {
    const uint64_t probe = hash + static_cast<uint64_t>(i) * ((hash >> 32) | 1);
    return static_cast<uint64_t>((static_cast<unsigned __int128>(probe) * bits_) >> 64);
  }
  uint64_t bits_;
  std::vector<uint64_t> words_;
};

// Lines a listing of one entry takes at the least: the filter is sized
// from the listings' bytes, for lines of this length on average.
constexpr uint64_t kBytesPerName = 64;

// The names of one listing's entries as they are read: each one the
// filter may have met in an earlier listing becomes a candidate, and the
// listing's hashes join the filter once it is read whole.
class ListingNames final : public ListingLineSink {
 public:
  ListingNames(const NameFilter& filter, std::unordered_map<std::string, int>& candidates)
      : filter_(filter), candidates_(candidates) {}
  void Header(std::string_view) override {}
  void Entry(std::string_view raw) override {
    const std::string upper = UpperDosName(EntryNameOf(raw));
    const uint64_t hash = XXH3_64bits(upper.data(), upper.size());
    if (filter_.MayHold(hash)) candidates_.emplace(upper, 0);
    hashes.push_back(hash);
  }
  void Clear() override { hashes.clear(); }
  std::vector<uint64_t> hashes;

 private:
  const NameFilter& filter_;
  std::unordered_map<std::string, int>& candidates_;
};

// The listing's size as its open finds it; 0 when it cannot be opened.
uint64_t ListingBytes(int area_index) {
  TextReader reader;
  if (reader.Open(ListingFileName(area_index).view())) return 0;
  ReadStamp opened;
  const uint64_t bytes = reader.TakeOpenedStamp(opened) ? static_cast<uint64_t>(opened.size) : 0;
  // Only a size was taken: a failed close of the read loses nothing.
  (void)reader.Close();
  return bytes;
}

}  // namespace

RepeatedNames::RepeatedNames(const std::vector<int>& areas) {
  uint64_t bytes = 0;
  for (int index : areas) bytes += ListingBytes(index);
  NameFilter filter(bytes / kBytesPerName);
  ListingNames names(filter, candidates_);
  for (int index : areas) {
    names.Clear();
    TextReader reader;
    if (const DosCode e = reader.Open(ListingFileName(index).view())) {
      // No listing (a free slot, a removed directory) has no names; one
      // that is there and cannot be opened leaves its names unknown. So
      // does something other than a regular file in its place, which the
      // walk says is one.
      if (e == dos_error::kFileNotFound || e == dos_error::kPathNotFound || reader.not_regular())
        continue;
      every_name_ = true;
      break;
    }
    ListingRefusal refused = ListingRefusal::kNone;
    ReadStamp stamp;
    const DosCode e = ReadListing(reader, names, refused, stamp);
    const DosCode closed = reader.Close();
    if (e || closed) {
      every_name_ = true;
      break;
    }
    // The walk keeps no name of a listing it cannot read whole.
    if (refused != ListingRefusal::kNone) continue;
    for (uint64_t hash : names.hashes) filter.Add(hash);
  }
  if (every_name_) candidates_.clear();
}

int RepeatedNames::FirstListing(const std::string& upper_name, int area) {
  if (every_name_) return candidates_.emplace(upper_name, area).first->second;
  auto it = candidates_.find(upper_name);
  if (it == candidates_.end()) return area;
  if (it->second == 0) it->second = area;
  return it->second;
}
