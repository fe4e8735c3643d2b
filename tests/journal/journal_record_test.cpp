// A record's line: every part written and read back as it was, whatever
// bytes its lines and paths hold, and a damaged line read as none.
#include <gtest/gtest.h>

#include <string>

#include "journal/journal_record.h"
#include "journal/journal_text.h"

namespace {

JournalRecord Sample() {
  JournalRecord r;
  r.id = 42;
  r.time = 1700000000;
  r.what = "ALT-M";
  r.area = 3;
  r.summary = "2 files moved to area 4";
  r.undoes = 7;
  ListingPart& l = r.listings.emplace_back();
  l.area = 4;
  l.listing = "C:\\FOUR\\SFFILES.BBS";
  l.host = "/srv/bbs/FOUR/SFFILES.BBS";
  l.was = {1, 2, 300, 4000, 0xabc};
  l.now = {1, 5, 310, 0, 0xdef};
  l.changes.old_count = 2;
  l.changes.new_count = 2;
  l.changes.removed.push_back({1, LineChanges::Removed::Anchor::kFirst, "", 1, "TAB\there\r\n\\ \x01\xb3"});
  l.changes.added.push_back({2, "NEW.ZIP  1  01-01-96  =x= y"});
  l.changes.changed.push_back({2, 1, 0x1234abcd, 8, 1, "9 ", "OLD.ZIP"});
  FilePart& f = r.files.emplace_back();
  f.kind = FilePart::Kind::kCopy;
  f.area = 3;
  f.name = "C:\\THREE\\A.ZIP";
  f.from = "/srv/bbs/THREE/A.ZIP";
  f.to = "/mnt/d/FOUR/A.ZIP";
  f.to_name = "D:\\FOUR\\A.ZIP";
  f.file = {9, 8, 7, 6, 0};
  FilePart& k = r.files.emplace_back();
  k.kind = FilePart::Kind::kRename;
  k.from = "/srv/bbs/THREE/A.ZIP";
  k.to = "/srv/bbs/THREE/.orvanto-kept/1-2-3.A.ZIP";
  k.kept = true;
  r.appends.push_back({4, "C:\\FOUR\\SFFILES.BBS", "/srv/bbs/FOUR/SFFILES.BBS", "A.ZIP line"});
  r.entries.push_back({3, "C:\\THREE\\SFFILES.BBS", "/h", "A.ZIP line", false, "BEFORE.ZIP"});
  r.entries.push_back({3, "C:\\THREE\\SFFILES.BBS", "/h", "B.ZIP line", true, ""});
  return r;
}

TEST(JournalRecord, EveryPartIsReadBackAsItWasWritten) {
  const JournalRecord r = Sample();
  const std::string line = EncodeRecord(r);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  JournalRecord back;
  ASSERT_TRUE(DecodeRecord(line, back));
  EXPECT_EQ(EncodeRecord(back), line);
  EXPECT_EQ(back.listings[0].changes.removed[0].text, r.listings[0].changes.removed[0].text);
  EXPECT_EQ(back.files[1].to, r.files[1].to);
  EXPECT_TRUE(back.files[1].kept);
  EXPECT_TRUE(back.entries[1].first);
  EXPECT_EQ(back.entries[0].after, "BEFORE.ZIP");
  EXPECT_EQ(back.Areas(), (std::vector<int>{3, 4}));
  JournalRecord head;
  ASSERT_TRUE(DecodeRecordHead(line, head));
  EXPECT_EQ(head.summary, r.summary);
  EXPECT_EQ(head.Areas(), (std::vector<int>{3, 4}));
}

TEST(JournalRecord, ADamagedLineIsNoRecord) {
  const std::string line = EncodeRecord(Sample());
  JournalRecord back;
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(DecodeRecord(line.substr(0, cut), back));
  }
  EXPECT_FALSE(DecodeRecord("x\tt=1", back));
  EXPECT_FALSE(DecodeRecord("5\tt=1\tsum=a%", back));
  EXPECT_FALSE(DecodeRecord("5\tt=1\tfile=move", back));
  EXPECT_FALSE(DecodeRecord("5\tby=D", back));  // no time
}

TEST(JournalRecord, AnOutcomeSaysWhichPartsHappened) {
  JournalRecord r = Sample();
  r.state = RecordState::kPartly;
  r.part_done = {true, false, true, false};
  r.judged = true;
  const std::string line = EncodeOutcome(r, "1 file moved to area 4");
  EXPECT_EQ(line, "42\tpartly\tparts=1010\tjudged\tsum=1 file moved to area 4");
  int64_t id = 0;
  ASSERT_TRUE(DecodeOutcomeId(line, id));
  EXPECT_EQ(id, 42);
  JournalRecord back = Sample();
  ASSERT_TRUE(ApplyOutcome(line, back));
  EXPECT_EQ(back.state, RecordState::kPartly);
  EXPECT_TRUE(back.PartDone(0));
  EXPECT_FALSE(back.PartDone(1));
  EXPECT_EQ(back.summary, "1 file moved to area 4");
  EXPECT_FALSE(DecodeOutcomeId(EncodeRecord(r), id));
}

TEST(JournalText, EscapedValuesComeBackByteForByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::string escaped;
  AppendEscaped(escaped, all);
  EXPECT_EQ(escaped.find('\t'), std::string::npos);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  std::string back;
  ASSERT_TRUE(Unescape(escaped, back));
  EXPECT_EQ(back, all);
  for (const char* bad : {"%", "%4", "%ZZ", "a%4"}) EXPECT_FALSE(Unescape(bad, back)) << bad;
}

}  // namespace
