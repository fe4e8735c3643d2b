// A rewrite made without a record of its own (a command whose maker holds
// no lines of the old file) is recorded from its two files as the command
// that runs made it, and what the host appended after the read is no part
// of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/journal_file.h"
#include "listing/read/listing_file.h"
#include "listing/listing_journal.h"
#include "listing/rewrite/rewrite_transaction.h"
#include "platform/dos/dos_file.h"
#include "records/area_table.h"
#include "support/host_builder.h"
#include "support/journal_state.h"

namespace {

TEST(ListingJournal, ARewriteWithoutItsOwnRecordIsRecordedFromItsFiles) {
  HostBuilder host;
  host.MapDrive('C');
  host.MakeDir("C:\\ONE\\");
  host.WriteAreas({{"One", "C:\\ONE\\"}});
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  host.Enter();
  StartWithoutJournal();
  LoadAreaTable();
  const std::string a = EntryLine("A.ZIP", 1, "01-01-96", "A"), b = EntryLine("B.ZIP", 2, "01-01-96", "B");
  host.WriteListing("C:\\ONE\\SFFILES.BBS", {"Banner"}, {a, b});
  // Read as a command reads it, then the host appends.
  ReadStamp read_as;
  {
    TextReader reader;
    ASSERT_FALSE(reader.Open("C:\\ONE\\SFFILES.BBS"));
    ListingLines lines;
    bool refused = false;
    ASSERT_FALSE(ReadListing(reader, lines, refused, read_as));
  }
  const std::string host_line = EntryLine("HOST.ZIP", 3, "01-01-96", "Upload");
  host.WriteFile("C:\\ONE\\SFFILES.BBS", host.ReadFile("C:\\ONE\\SFFILES.BBS") + host_line + "\r\n");
  const char* before = RewritesBy;
  RewritesBy = "--toss";
  ListingTable entries;
  entries.Append(b);
  // The one entry the command keeps, written as its own lines.
  std::vector<NewListing> written;
  written.push_back(WriteNewListing("C:\\ONE\\SFFILES.BBS", "C:\\ONE\\SFFILES.BAK", {"Banner"}, &entries));
  written.front().read_as = read_as;
  const std::vector<Placed> placed = PutListingsInPlace(written, Meanwhile::kCarryAppends);
  RewritesBy = before;
  ASSERT_TRUE(placed.front().placed);
  EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), "Banner\r\n" + b + "\r\n" + host_line + "\r\n");
  JournalContents journal;
  ASSERT_EQ(ReadJournal(journal).value, 0);
  ASSERT_EQ(journal.records.size(), 1u);
  const JournalRecord& r = journal.records[0];
  EXPECT_EQ(r.what, "--toss");
  EXPECT_EQ(r.area, 1);
  EXPECT_EQ(r.summary, "1 entry removed");
  EXPECT_EQ(r.state, RecordState::kDone);
  ASSERT_EQ(r.listings.size(), 1u);
  ASSERT_EQ(r.listings[0].changes.removed.size(), 1u);
  EXPECT_EQ(r.listings[0].changes.removed[0].text, a);
  EXPECT_TRUE(r.listings[0].changes.added.empty()) << "the host's line is the host's";
  ForgetJournalState();
}

}  // namespace
