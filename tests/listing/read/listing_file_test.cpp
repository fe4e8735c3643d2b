#include "listing/read/listing_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos_file.h"
#include "platform/seam/file_ops.h"
#include "support/host_builder.h"

// A listing whose first line is empty gives the batch an empty line before
// it has any room for lines at all.
TEST(ListingFile, TheBatchKeepsAnEmptyFirstLine) {
  HostBuilder host;
  host.MapDrive('C');
  host.MakeDir("C:\\FILES\\");
  const std::string entry = EntryLine("A.ZIP", 512, "05-17-96", "First");
  struct Case {
    std::string bytes;
    std::vector<std::string> header, entries;
  } const cases[] = {
      {"\r\n" + entry + "\r\n", {""}, {entry}},
      {"\r\n\r\nBanner\r\n" + entry, {"", "", "Banner"}, {entry}},
      {"\n" + entry + "\n", {""}, {entry}},
  };
  for (const Case& c : cases) {
    host.WriteFile("C:\\FILES\\SFFILES.BBS", c.bytes);
    TextReader reader;
    ASSERT_EQ(reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
    ListingText text;
    bool too_many = true;
    ReadStamp stamp;
    ASSERT_EQ(ReadListing(reader, text, too_many, stamp), DosCode());
    EXPECT_FALSE(too_many);
    EXPECT_EQ(std::vector<std::string>(text.header.begin(), text.header.end()), c.header)
        << c.bytes;
    EXPECT_EQ(std::vector<std::string>(text.entries.begin(), text.entries.end()), c.entries)
        << c.bytes;
  }
}

// The lines a save drops are counted, not held: a listing of one entry and
// millions of empty lines takes the room of one entry. A caller that
// reports them keeps as many as it asks for, with their line numbers.
TEST(ListingFile, TheLinesASaveDropsAreCountedNotKept) {
  HostBuilder host;
  host.MapDrive('C');
  const std::string first = EntryLine("A.ZIP", 512, "05-17-96", "First");
  const std::string last = EntryLine("B.ZIP", 512, "05-17-96", "Last");
  std::string bytes = "Banner\r\n" + first + "\r\n";
  for (int i = 0; i < 100000; ++i) bytes += "\r\n";
  bytes += last + "\r\nstray\r\n";
  host.WriteFile("C:\\FILES\\SFFILES.BBS", bytes);
  struct Case {
    std::size_t keep;
    std::size_t kept;
    int64_t counted;
    int first_counted;
  } const cases[] = {{0, 0, 100001, 3}, {2, 2, 99999, 5}, {200000, 100001, 0, 0}};
  for (const Case& c : cases) {
    TextReader reader;
    ASSERT_EQ(reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
    ListingLines lines;
    lines.keep_dropped = c.keep;
    ListingRefusal refused = ListingRefusal::kTooLarge;
    ReadStamp stamp;
    ASSERT_EQ(ReadListing(reader, lines, refused, stamp), DosCode());
    EXPECT_EQ(refused, ListingRefusal::kNone);
    EXPECT_EQ(lines.header, std::vector<Text>{"Banner"});
    EXPECT_EQ(lines.entries, (std::vector<Text>{first, last}));
    EXPECT_EQ(lines.dropped.size(), c.kept) << "keep " << c.keep;
    EXPECT_EQ(lines.more_dropped, c.counted) << "keep " << c.keep;
    EXPECT_EQ(lines.first_more_dropped, c.first_counted) << "keep " << c.keep;
    if (c.counted == 0) {
      EXPECT_EQ(lines.dropped[0], (std::pair<int, Text>{3, ""}));
      EXPECT_EQ(lines.dropped.back(), (std::pair<int, Text>{100004, "stray"}));
    }
    EXPECT_TRUE(stamp.taken);
    // The batch sort's lines and the screens' table hold none of them.
    ASSERT_EQ(reader.Close(), DosCode());
    ASSERT_EQ(reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
    ListingText text;
    ASSERT_EQ(ReadListing(reader, text, refused, stamp), DosCode());
    EXPECT_EQ(text.header.size() + text.entries.size(), 3u);
  }
}

// A file larger than any listing is refused before a byte of it is read:
// neither loaded in part nor taken into memory. One of exactly the most a
// listing may hold is read.
TEST(ListingFile, AFileLargerThanAListingCanBeIsRefusedUnread) {
  HostBuilder host;
  host.MapDrive('C');
  const std::string entry = EntryLine("A.ZIP", 512, "05-17-96", "First") + "\r\n";
  for (off_t size : {kMostListingBytes + 1, kMostListingBytes}) {
    // The entry, then zeros to the size.
    host.WriteFile("C:\\FILES\\SFFILES.BBS", entry);
    ASSERT_EQ(truncate(host.HostPath("C:\\FILES\\SFFILES.BBS").c_str(), size), 0);
    TextReader reader;
    ASSERT_EQ(reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
    ListingLines lines;
    ListingRefusal refused = ListingRefusal::kNone;
    ReadStamp stamp;
    std::vector<FileOp> trace;
    file_faults::FailNth(0, Errno());
    file_faults::Trace(&trace);
    ASSERT_EQ(ReadListing(reader, lines, refused, stamp), DosCode());
    file_faults::Trace(nullptr);
    file_faults::Reset();
    const bool too_large = size > kMostListingBytes;
    EXPECT_EQ(refused, too_large ? ListingRefusal::kTooLarge : ListingRefusal::kNone) << size;
    EXPECT_EQ(lines.entries.size(), too_large ? 0u : 1u) << size;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), FileOp::kRead) == 0, too_large) << size;
    bool refused_at_all = false;
    ASSERT_EQ(reader.Close(), DosCode());
    ASSERT_EQ(reader.Open("C:\\FILES\\SFFILES.BBS"), DosCode());
    ASSERT_EQ(ReadListing(reader, lines, refused_at_all, stamp), DosCode());
    EXPECT_EQ(refused_at_all, too_large);
  }
}
