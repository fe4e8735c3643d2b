// The change a rewrite made to a listing's lines, and its reverse on the
// lines as they are later: every kind of change undone gives the old lines
// back, with what came after the change kept.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_record.h"
#include "journal/line_changes.h"

namespace {

// The first word stands for an entry's file name.
std::string_view FirstWord(std::string_view line) { return line.substr(0, line.find(' ')); }

std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

using Lines = std::vector<std::string>;

struct Case {
  const char* what;
  Lines before, after;
  const char* summary;
};

const Case kCases[] = {
    {"nothing", {"A 1", "B 2"}, {"A 1", "B 2"}, "no change"},
    {"removed in the middle", {"A 1", "B 2", "C 3"}, {"A 1", "C 3"}, "1 entry removed"},
    {"removed first and a run", {"A 1", "B 2", "C 3", "D 4"}, {"D 4"}, "3 entries removed"},
    {"removed at the end", {"A 1", "B 2", "C 3"}, {"A 1"}, "2 entries removed"},
    {"added at the end", {"A 1"}, {"A 1", "B 2", "C 3"}, "2 entries added"},
    {"added into an empty one", {}, {"A 1"}, "1 entry added"},
    {"all removed", {"A 1", "B 2"}, {}, "2 entries removed"},
    {"changed", {"A 1", "B 2", "C 3"}, {"A 1", "B 20", "C 30"}, "2 entries changed"},
    {"changed and removed after it", {"A 1", "B 2", "C 3"}, {"A 1", "B 20"},
     "1 entry removed, 1 changed"},
    {"sorted", {"C 3", "A 1", "B 2", "D 4"}, {"A 1", "B 2", "C 3", "D 4"}, "the order changed"},
    {"sorted with a change", {"C 3", "A 1", "B 2"}, {"A 1", "B 22", "C 3"},
     "the order changed, 1 entry changed"},
    {"duplicates removed one", {"A 1", "A 1", "B 2"}, {"A 1", "B 2"}, "1 entry removed"},
};

TEST(LineChanges, EveryKindOfChangeReversedGivesTheOldLinesBack) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const LineChanges changes = DiffLines(Views(c.before), Views(c.after), FirstWord);
    EXPECT_EQ(ChangesSummary(changes), c.summary);
    Reversed back;
    ASSERT_TRUE(ReverseLines(changes, Views(c.after), FirstWord, back));
    EXPECT_EQ(back.lines, c.before);
    // Lines appended after the change stay at the end.
    Lines later = c.after;
    later.push_back("Z 9");
    ASSERT_TRUE(ReverseLines(changes, Views(later), FirstWord, back));
    Lines expected = c.before;
    expected.push_back("Z 9");
    EXPECT_EQ(back.lines, expected);
    // Through the record's line and back, the same.
    JournalRecord record;
    record.id = 7;
    record.time = 1;
    record.listings.emplace_back().changes = changes;
    JournalRecord read;
    ASSERT_TRUE(DecodeRecord(EncodeRecord(record), read));
    ASSERT_EQ(read.listings.size(), 1u);
    ASSERT_TRUE(ReverseLines(read.listings[0].changes, Views(c.after), FirstWord, back));
    EXPECT_EQ(back.lines, c.before);
  }
}

TEST(LineChanges, LinesTheChangeDidNotTouchStayWhereLaterChangesPutThem) {
  const Lines before = {"A 1", "B 2", "C 3", "D 4"};
  const Lines after = {"A 1", "C 3", "D 4"};  // B removed
  const LineChanges changes = DiffLines(Views(before), Views(after), FirstWord);
  // Since then: D changed, E added before A, C removed by another change.
  const Lines now = {"E 5", "A 1", "D 44"};
  Reversed back;
  ASSERT_TRUE(ReverseLines(changes, Views(now), FirstWord, back));
  EXPECT_EQ(back.lines, (Lines{"E 5", "A 1", "B 2", "D 44"}));
  // Its line before gone too: B goes to the end.
  ASSERT_TRUE(ReverseLines(changes, Views(Lines{"D 44"}), FirstWord, back));
  EXPECT_EQ(back.lines, (Lines{"D 44", "B 2"}));
}

TEST(LineChanges, ALineNoLongerAsTheChangeLeftItStopsTheReverseAndIsNamed) {
  struct Refusal {
    const char* what;
    Lines before, after, now, conflicts;
  };
  const Refusal refusals[] = {
      {"a changed line changed again", {"A 1", "B 2"}, {"A 1", "B 20"}, {"A 1", "B 21"}, {"B"}},
      {"an added line gone", {"A 1"}, {"A 1", "B 2"}, {"A 1"}, {"B"}},
      {"a removed line there again", {"A 1", "B 2"}, {"A 1"}, {"A 1", "B 3"}, {"B"}},
      {"a sorted listing changed", {"B 2", "A 1"}, {"A 1", "B 2"}, {"A 1", "B 3"}, {""}},
      {"a sorted listing cut", {"B 2", "A 1"}, {"A 1", "B 2"}, {"A 1"}, {""}},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    const LineChanges changes = DiffLines(Views(r.before), Views(r.after), FirstWord);
    Reversed back;
    EXPECT_FALSE(ReverseLines(changes, Views(r.now), FirstWord, back));
    EXPECT_EQ(back.conflicts, r.conflicts);
  }
}

TEST(LineChanges, ASortIsKeptAsPositionsNotAsASecondCopyOfItsLines) {
  Lines before;
  for (int i = 0; i < 10000; ++i)
    before.push_back("FILE" + std::to_string((i * 7919) % 10000) + ".ZIP  12,345  01-01-96  " +
                     std::string(30, 'x'));
  Lines after = before;
  std::sort(after.begin(), after.end());
  std::size_t listing = 0;
  for (const std::string& line : after) listing += line.size() + 2;
  JournalRecord record;
  record.id = 1;
  record.time = 1;
  record.listings.emplace_back().changes = DiffLines(Views(before), Views(after), FirstWord);
  const std::string line = EncodeRecord(record);
  EXPECT_LT(line.size(), listing / 4) << line.size() << " of " << listing;
  Reversed back;
  ASSERT_TRUE(ReverseLines(record.listings[0].changes, Views(after), FirstWord, back));
  EXPECT_EQ(back.lines, before);
}

}  // namespace
