#include "listing/listing_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/dos_file.h"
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
