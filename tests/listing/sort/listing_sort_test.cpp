#include "listing/sort/listing_sort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "listing/sort/sort_keys.h"
#include "support/host_builder.h"
#include "support/reference_sort.h"

namespace {

void Fill(const std::vector<std::string>& lines) {
  Listing.Clear();
  for (const std::string& line : lines) Listing.Append(line);
}

std::string TrimName(const std::string& line) {
  std::string name = line.substr(0, 12);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 1; i <= Listing.count(); ++i) names.push_back(TrimName(Listing[i].text.str()));
  return names;
}

// Lines built from few bytes, so that ties, case pairs, prefixes, 0 bytes
// and odd date and size fields come up often.
std::string RandomLine(std::mt19937& rng) {
  static const std::string kBytes = std::string("aAbBzZ0 9-,.{`@_", 16) + '\0' + '\x02' + '\xE9';
  static const char* const kDates[] = {"01-01-96", "12-31-95", "01-15-00", "02-01-96",
                                       "01-31-96", "xx-yy-zz", "1-2-3",    "  -  -  ",
                                       "13-40-99", "00-00-00", "",         "09-09-79"};
  static const char* const kSizes[] = {"      512", "    1,234", "  OFFLINE", "        0",
                                       " 4882813K", "       1M", "      12G", "   12,34x",
                                       "         ", "999999999", "  -5", "1"};
  std::string line;
  const int name_length = static_cast<int>(rng() % 14);
  for (int i = 0; i < name_length; ++i) line += kBytes[rng() % kBytes.size()];
  switch (rng() % 4) {
    case 0:  // an ordinary entry line
      line = EntryLineWithSizeField(line.substr(0, 12), kSizes[rng() % 12], kDates[rng() % 12],
                                    std::string(rng() % 3, kBytes[rng() % kBytes.size()]));
      break;
    case 1:  // sharing a long start, differing late or not at all
      line = "SAME.START.OF.THE.LINE" + line;
      break;
    case 2:  // short, maybe empty
      line = line.substr(0, rng() % 3);
      break;
    default:  // fields at their columns, padded with chance bytes
      line.resize(12, ' ');
      line += kSizes[rng() % 12];
      line.resize(23, ' ');
      line += kDates[rng() % 12];
      for (int i = 0; i < static_cast<int>(rng() % 10); ++i) line += kBytes[rng() % kBytes.size()];
      break;
  }
  return line;
}

std::vector<std::pair<std::string, int>> Entries(const ListingTable& listing) {
  std::vector<std::pair<std::string, int>> entries;
  for (int i = 1; i <= listing.count(); ++i) entries.emplace_back(listing[i].text.str(), listing[i].tagged);
  return entries;
}

}  // namespace

// The table sorts and the batch's sort of plain lines alike.
TEST(ListingSort, EachSortOrdersExactlyAsTheSortThatWorksOutKeysAtEveryComparison) {
  struct Sort {
    const char* name;
    void (*sort)(ListingTable&, int);
    void (*reference)(ListingTable&, int);
    SortKind kind;
  } sorts[] = {{"name", SortByNameQuietly, ReferenceSortByName, kSortAlpha},
               {"date", SortByDate, ReferenceSortByDate, kSortDate},
               {"size", SortBySize, ReferenceSortBySize, kSortSize}};
  std::mt19937 rng(3280);
  for (int trial = 0; trial < 150; ++trial) {
    const int count = trial == 0 ? 1 : trial < 140 ? 1 + static_cast<int>(rng() % 300) : 4000;
    ListingTable original;
    for (int i = 0; i < count; ++i) original.Append(RandomLine(rng), static_cast<uint8_t>(rng() % 2));
    for (const Sort& s : sorts) {
      ListingTable fast = original, reference = original;
      s.sort(fast, count);
      s.reference(reference, count);
      ASSERT_EQ(Entries(fast), Entries(reference)) << s.name << " sort, trial " << trial;
      std::vector<std::string_view> lines;
      for (int i = 1; i <= count; ++i) lines.push_back(original[i].text.view());
      SortLinesByKind(lines, s.kind);
      for (int i = 1; i <= count; ++i)
        ASSERT_EQ(lines[static_cast<std::size_t>(i - 1)], reference[i].text.view())
            << s.name << " sort of lines, trial " << trial << ", line " << i;
    }
  }
}

TEST(ListingSort, SortsTheTableItIsGivenAndNoOther) {
  Fill({EntryLine("OPEN.ZIP", 1, "01-01-96", "")});
  ListingTable other;
  other.Append(EntryLine("B", 2, "01-01-97", ""));
  other.Append(EntryLine("A", 1, "01-01-96", ""), 1);
  SortByKind(other, kSortSize, other.count());
  EXPECT_EQ(TrimName(other[1].text.str()), "A");
  EXPECT_EQ(other[1].tagged, 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"OPEN.ZIP"});
}

TEST(ListingSort, ByNameWholeLineWithoutRegardToCase) {
  Fill({EntryLine("zeta.zip", 1, "01-01-96", "z"), EntryLine("ALPHA.ZIP", 1, "01-01-96", "a"),
        EntryLine("Beta.zip", 1, "01-01-96", "b"), EntryLine("ALPHA.ARJ", 1, "01-01-96", "a")});
  Listing[2].tagged = 1;
  SortByNameQuietly(Listing, Listing.count());
  EXPECT_EQ(Names(), (std::vector<std::string>{"ALPHA.ARJ", "ALPHA.ZIP", "Beta.zip", "zeta.zip"}));
  EXPECT_EQ(Listing[2].tagged, 1);
  EXPECT_EQ(Listing[1].tagged + Listing[3].tagged + Listing[4].tagged, 0);
}

TEST(ListingSort, ByDateOldestFirstAcrossTheCentury) {
  Fill({EntryLine("C", 1, "01-15-00", ""), EntryLine("A", 1, "12-31-95", ""),
        EntryLine("D", 1, "03-01-24", ""), EntryLine("B", 1, "01-01-96", ""),
        EntryLine("E", 1, "xx-yy-zz", "")});
  Listing[1].tagged = 1;
  Listing[3].tagged = 1;
  SortByDate(Listing, Listing.count());
  EXPECT_EQ(Names(), (std::vector<std::string>{"E", "A", "B", "C", "D"}));
  EXPECT_EQ(Listing[4].tagged, 1);
  EXPECT_EQ(Listing[5].tagged, 1);
}

TEST(ListingSort, BySizeSmallestFirstOfflineAsZero) {
  Fill({EntryLine("C", 1234, "01-01-96", ""), EntryLine("BIG", 5000000000ull, "01-01-96", ""),
        EntryLine("B", 512, "01-01-96", ""),
        EntryLineWithSizeField("OFF", "  OFFLINE", "01-01-96", ""),
        EntryLine("D", 999999999, "01-01-96", ""), EntryLine("A", 1, "01-01-96", "")});
  // The writers' field for the big file is the compact form.
  Listing[2].text = Text(EntryLineWithSizeField("BIG", "4882813K", "01-01-96", ""));
  SortBySize(Listing, Listing.count());
  EXPECT_EQ(Names(), (std::vector<std::string>{"OFF", "A", "B", "C", "D", "BIG"}));
}

TEST(ListingSort, ShellSortOrdersManyEntriesAndOneEntryStays) {
  Fill({EntryLine("ONLY", 5, "01-01-96", "")});
  SortBySize(Listing, 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"ONLY"});
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) lines.push_back(EntryLine("F" + std::to_string((i * 7919) % 5000), (i * 7919) % 5000 + 1, "01-01-96", ""));
  Fill(lines);
  SortBySize(Listing, Listing.count());
  for (int i = 1; i <= 5000; ++i) ASSERT_EQ(SizeValue(Listing[i].text.Copy(13, 9)), i) << i;
}
