// The one-pass walk over the tagged entries against the one-by-one removal
// it stands for: the same places, the same listing at every stop, the same
// end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/delete_entries.h"
#include "files/file_list.h"
#include "listing/listing.h"

namespace {

// What a walk looks like at one stop. Place is the 1-based entry position, and 0 marks the closing
// snapshot taken after the walk. The defaulted comparison covers all four fields.
struct Snapshot {
  int place;
  int count;
  int tagged_count;
  std::vector<std::string> texts;
  bool operator==(const Snapshot&) const = default;
};

std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  // The star puts the tag into the compared text, so a tag that lands on the wrong entry shows up:
  // a tagged E3 reads "E3*".
  for (int i = 1; i <= Listing.count(); ++i)
    texts.push_back(Listing[i].text.str() + (Listing[i].tagged ? "*" : ""));
  return texts;
}

// Rebuilds the shared listing from the tag pattern and keeps TaggedCount in step with the flags,
// so both walks start from the same state.
void Fill(const std::vector<bool>& tags) {
  Listing.Clear();
  ListingEmpty = false;
  TaggedCount = 0;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    Listing.Append("E" + std::to_string(i + 1), tags[i] ? 1 : 0);
    TaggedCount += tags[i] ? 1 : 0;
  }
}

// The walk as a listing of entries is walked one at a time, stopping at
// every `stop_every`th tagged entry to look.
std::vector<Snapshot> OneByOne(const std::vector<bool>& tags, int stop_every) {
  Fill(tags);
  std::vector<Snapshot> seen;
  int visited = 0;
  // The position moves on only past an untagged entry. After a removal the next entry has slid
  // into place j, so advancing there would skip it.
  for (int j = 1; j <= Listing.count() && !ListingEmpty;) {
    if (Listing[j].tagged == 0) {
      ++j;
      continue;
    }
    if (++visited % stop_every == 0) seen.push_back({j, Listing.count(), TaggedCount, Texts()});
    RemoveEntry(j);
  }
  seen.push_back({0, Listing.count(), TaggedCount, Texts()});
  return seen;
}

std::vector<Snapshot> OnePass(const std::vector<bool>& tags, int stop_every) {
  Fill(tags);
  std::vector<Snapshot> seen;
  int visited = 0;
  {
    // The inner block destroys the walk before the closing snapshot, so that snapshot shows the
    // listing as the finished walk leaves it.
    TaggedWalk walk;
    while (walk.Next()) {
      if (++visited % stop_every == 0) {
        // The listing is read only after Settle. With a stop at every second or fifth tagged
        // entry, the removals between stops run without it.
        walk.Settle();
        seen.push_back({walk.Place(), Listing.count(), TaggedCount, Texts()});
      }
      walk.Remove();
    }
  }
  seen.push_back({0, Listing.count(), TaggedCount, Texts()});
  return seen;
}

TEST(TaggedWalk, MatchesTheOneByOneRemovalEverywhere) {
  // The fixed seed gives the same 200 patterns on each run, so a failing one can be repeated.
  std::mt19937 random(1996);
  std::vector<std::vector<bool>> cases = {
      {true}, {false}, {true, true, true}, {false, true, true, false, true}, {true, false, false}};
  for (int n = 0; n < 200; ++n) {
    std::vector<bool> tags(1 + random() % 40);
    for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = random() % 3 == 0;
    cases.push_back(tags);
  }
  for (const std::vector<bool>& tags : cases)
    for (int stop_every : {1, 2, 5}) {
      std::string pattern;
      for (bool t : tags) pattern += t ? 'T' : '.';
      SCOPED_TRACE(pattern + " stopping every " + std::to_string(stop_every));
      std::vector<Snapshot> expected = OneByOne(tags, stop_every);
      // OnePass refills the listing and clears this flag, so it has to be saved first.
      bool expected_empty = ListingEmpty;
      std::vector<Snapshot> got = OnePass(tags, stop_every);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].place, expected[i].place) << i;
        EXPECT_EQ(got[i].count, expected[i].count) << i;
        EXPECT_EQ(got[i].tagged_count, expected[i].tagged_count) << i;
        EXPECT_EQ(got[i].texts, expected[i].texts) << i;
      }
      EXPECT_EQ(ListingEmpty, expected_empty);
    }
  // The listing and its counters are globals, so they are put back for the tests that follow.
  Listing.Clear();
  ListingEmpty = false;
  TaggedCount = 0;
}

TEST(TaggedWalk, EveryEntryTaggedLeavesTheUntaggedPlaceholder) {
  Fill({true, true});
  { TaggedWalk walk;
    while (walk.Next()) walk.Remove(); }
  ASSERT_EQ(Listing.count(), 1);
  EXPECT_EQ(Listing[1].text, "[Empty]");
  EXPECT_EQ(Listing[1].tagged, 0);
  EXPECT_TRUE(ListingEmpty);
  EXPECT_EQ(TaggedCount, 0);
  Listing.Clear();
  ListingEmpty = false;
}

TEST(TaggedWalk, EntriesLeftInPlaceWhenTheWalkStopsEarly) {
  // E1 is removed, E2 is passed over as untagged, E3 is returned but kept and E4 is not reached.
  // Three tagged less one removed leaves two.
  Fill({true, false, true, true});
  {
    TaggedWalk walk;
    ASSERT_TRUE(walk.Next());
    walk.Remove();
    ASSERT_TRUE(walk.Next());  // E3, kept: the walk ends here
  }
  EXPECT_EQ(Texts(), (std::vector<std::string>{"E2", "E3*", "E4*"}));
  EXPECT_EQ(TaggedCount, 2);
  EXPECT_FALSE(ListingEmpty);
  Listing.Clear();
  TaggedCount = 0;
}

}  // namespace
