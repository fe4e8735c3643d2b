#include "listing/area_batch.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "listing/listing.h"
#include "listing/listing_journal.h"
#include "platform/seam/file_ops.h"
#include "platform/cp437.h"
#include "platform/visible_text.h"
#include "platform/work_progress.h"
#include "records/area_table.h"

namespace {

// Areas whose new listings are forced to disk together: up to 1,000, as
// the open-file limit allows (each holds its locked temporary file open
// until it is in place, its directory's lock, and the old file while it is
// put there).
std::size_t AreasPerSync() {
  constexpr std::size_t kMost = 1000, kLeast = 16, kSpare = 64;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  std::size_t files = static_cast<std::size_t>(limit.rlim_cur);
  std::size_t fit = files > kSpare ? (files - kSpare) / 3 : 0;
  return std::clamp(fit, kLeast, kMost);
}

std::string Shown(std::string_view dos_text, PathsShown shown) {
  if (shown == PathsShown::kAsTheyAre) return std::string(dos_text);
  static const bool utf8 = LocaleIsUtf8();
  return VisibleText(dos_text, TextOrigin::kDos, utf8);
}

}  // namespace

std::string SkipText(const AreaSkip& skip, PathsShown shown) {
  const std::string area = "area " + std::to_string(skip.area_number);
  const std::string listing = Shown(skip.listing_name.view(), shown);
  const std::string skipped = area + " skipped: " + listing;
  switch (skip.reason) {
    case SkipReason::kUnreachable:
      return UnreachableAreaText(skip.area_number - 1, skip.reach, shown);
    case SkipReason::kCdRom:
      return area + " is a CD-ROM area; " + skip.detail + " leaves it alone";
    case SkipReason::kNotRegularFile:
      return skipped + " is not a regular file";
    case SkipReason::kTooManyEntries:
      return skipped + " " + RefusalText(ListingRefusal::kTooManyEntries);
    case SkipReason::kTooLarge:
      return skipped + " " + RefusalText(ListingRefusal::kTooLarge);
    case SkipReason::kWouldHoldTooMany:
      return area + ": " + listing + " would hold more than " +
             std::to_string(ListingTable::kCapacity) + " entries; left as it is";
    case SkipReason::kBusy:
      return skipped + " is being rewritten by another ORVANTO";
    case SkipReason::kKeptChanging:
      return skipped + " was rewritten by another program each time it was read; left as it was";
    case SkipReason::kRewrittenAfter:
      return skipped +
             " was rewritten by another program as it was rewritten; SFFILES.BAK holds that "
             "version";
    case SkipReason::kCommand:
      return area + ": " + skip.detail;
  }
  return skipped;
}

struct AreaBatch::Pending {
  int area = 0;
  NewListing listing;
  AreaBatch::Make make;
  std::function<void()> done;
};

AreaBatch::AreaBatch(BatchRules rules, Skipped skipped, WorkProgress* progress)
    : rules_(rules), skipped_to_(std::move(skipped)), progress_(progress),
      per_sync_(AreasPerSync()) {}

AreaBatch::~AreaBatch() = default;

void AreaBatch::Skip(AreaSkip skip) {
  ++skipped_;
  if (skipped_to_) skipped_to_(skip);
}

void AreaBatch::Skip(int area_index, SkipReason reason, std::string detail) {
  AreaSkip skip;
  skip.area_number = area_index + 1;
  skip.reason = reason;
  skip.listing_name = ListingFileName(area_index);
  skip.detail = std::move(detail);
  Skip(std::move(skip));
}

bool AreaBatch::Reached(int area_index) {
  const DirectoryReach reach = ReachArea(area_index);
  if (reach.reached()) return true;
  // A CD-ROM whose disc is not in is passed over; any other area out of
  // reach is never taken for one with nothing to do.
  if (IsCdRomArea(area_index) && !rules_.disc_out_is_unreachable) return false;
  AreaSkip skip;
  skip.area_number = area_index + 1;
  skip.reason = SkipReason::kUnreachable;
  skip.listing_name = ListingFileName(area_index);
  skip.reach = reach;
  Skip(std::move(skip));
  return false;
}

void AreaBatch::Walk(const std::vector<int>& areas,
                     const std::function<void(BatchArea&)>& visit) {
  std::size_t walked = 0;
  for (int index : areas) {
    ReportProgress(progress_, walked++, areas.size());
    const FileArea& area = AreaTable[static_cast<std::size_t>(index)];
    BatchArea batch_area;
    batch_area.index = index;
    batch_area.number = index + 1;
    if (rules_.refuse_cd_rom && IsCdRomArea(index)) {
      // Every area: CD-ROM areas are simply not this command's; one named
      // on purpose is refused aloud.
      if (rules_.named) Skip(index, SkipReason::kCdRom, rules_.command);
      continue;
    }
    if (rules_.reach_first) {
      batch_area.reach = ReachArea(index);
      if (!batch_area.reach.reached()) {
        if (IsCdRomArea(index) && !rules_.disc_out_is_unreachable) continue;
        AreaSkip skip;
        skip.area_number = batch_area.number;
        skip.reason = SkipReason::kUnreachable;
        skip.listing_name = ListingFileName(index);
        skip.reach = batch_area.reach;
        Skip(std::move(skip));
        continue;
      }
      batch_area.dir.host = batch_area.reach.host;
      batch_area.dir.unix_path =
          !area.path.empty() && (area.path[0] == '/' || area.path[0] == '\\');
    }
    visit(batch_area);
  }
  ReportProgress(progress_, walked, areas.size());
  FinishRewrites();
}

bool AreaBatch::FirstLookAt(const BatchArea& area, int* error) {
  struct stat st;
  const std::string& host = area.dir.host.empty() ? area.reach.host : area.dir.host;
  if (file_ops::Stat(host.empty() ? "." : host.c_str(), &st) != 0) {
    if (error) *error = errno;
    return false;
  }
  if (error) *error = 0;
  return looked_at_.emplace(st.st_dev, st.st_ino).second;
}

bool AreaBatch::ReadListing(int area_index, AreaListing& lines, std::size_t keep_dropped) {
  lines = ReadAreaListing(area_index, keep_dropped);
  if (lines.not_regular) {
    Skip(area_index, SkipReason::kNotRegularFile);
    return false;
  }
  if (lines.refused == ListingRefusal::kTooManyEntries) {
    Skip(area_index, SkipReason::kTooManyEntries);
    return false;
  }
  if (lines.refused == ListingRefusal::kTooLarge) {
    Skip(area_index, SkipReason::kTooLarge);
    return false;
  }
  return true;
}

bool AreaBatch::Holds(const NewListing& listing) const {
  return pending_names_.count(listing.listing_host) != 0 ||
         pending_names_.count(listing.target_host) != 0;
}

void AreaBatch::Rewrite(int area_index, Make make, std::function<void()> done) {
  MakeAndQueue(area_index, make, std::move(done), 1);
  if (pending_.empty()) Flush();
}

void AreaBatch::MakeAndQueue(int area_index, const Make& make, std::function<void()> done, int round,
                             const std::shared_ptr<RewriteJournal>& earlier) {
  NewListing written;
  switch (make(written, round)) {
    case Made::kLeftAlone:
      return;
    case Made::kNothing:
      finished_.emplace_back(area_index, std::move(done));
      return;
    case Made::kWritten:
      break;
  }
  KeepJournalId(written, earlier.get());
  if (written.busy) return Skip(area_index, SkipReason::kBusy);
  Pending pending{area_index, std::move(written), make, std::move(done)};
  if (round > 1) {
    // Made again: put in place on its own, in the round it has come to.
    std::vector<Pending> one;
    one.push_back(std::move(pending));
    PutInPlace(one, round);
    return;
  }
  // Two areas sharing one listing are rewritten one after the other: the
  // later one is compared with, and made again from, the earlier one's.
  if (Holds(pending.listing)) {
    std::vector<Pending> earlier;
    earlier.swap(pending_);
    pending_names_.clear();
    PutInPlace(earlier, 1);
  }
  pending_names_.insert(pending.listing.listing_host);
  pending_names_.insert(pending.listing.target_host);
  pending_.push_back(std::move(pending));
  if (pending_.size() >= per_sync_) Flush();
}

void AreaBatch::PutInPlace(std::vector<Pending>& group, int round) {
  if (group.empty()) return;
  const bool last = round >= kBatchRounds;
  const Meanwhile policy = last ? Meanwhile::kCarryAppends : Meanwhile::kReadAgain;
  std::vector<NewListing> listings;
  listings.reserve(group.size());
  for (Pending& each : group) listings.push_back(std::move(each.listing));
  const std::vector<Placed> placed = PutListingsInPlace(listings, policy);
  std::vector<std::size_t> again;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    Pending& each = group[i];
    if (!placed[i].placed && last) {
      Skip(each.area, SkipReason::kKeptChanging);
    } else if (placed[i].placed && listings[i].changed_meanwhile) {
      // In place all the same: said, and done.
      Skip(each.area, SkipReason::kRewrittenAfter);
      finished_.emplace_back(each.area, std::move(each.done));
    } else if (!placed[i].placed || (placed[i].carried_late && !last)) {
      // Written to meanwhile: made again, so that what the host added is
      // worked on as the rest.
      again.push_back(i);
    } else {
      finished_.emplace_back(each.area, std::move(each.done));
    }
  }
  std::vector<std::shared_ptr<RewriteJournal>> journals;
  // Made again after a discarded round, it is the same change; after one
  // put in place (the host's late lines to work on), a change of its own.
  for (std::size_t i : again)
    journals.push_back(placed[i].placed ? nullptr : listings[i].journal);
  // The locks and the old files go before the next round takes them again.
  listings.clear();
  for (std::size_t k = 0; k < again.size(); ++k) {
    const std::size_t i = again[k];
    MakeAndQueue(group[i].area, group[i].make, std::move(group[i].done), round + 1, journals[k]);
  }
}

void AreaBatch::Flush() {
  std::vector<Pending> group;
  group.swap(pending_);
  pending_names_.clear();
  PutInPlace(group, 1);
  // What is done goes out in area order, whatever had to be made again.
  std::stable_sort(finished_.begin(), finished_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<int, std::function<void()>>> finished;
  finished.swap(finished_);
  for (auto& [area, done] : finished)
    if (done) done();
}

void AreaBatch::FinishRewrites() { Flush(); }
