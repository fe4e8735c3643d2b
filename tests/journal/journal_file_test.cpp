// The journal file: ids one more for each record, a record written again
// superseding its earlier line, an outcome read with its record, a record
// still being worked on told from one whose run ended (judged against the
// files, in memory only), and a line a torn write left unfinished read as
// none.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "journal/journal_file.h"
#include "journal/journal_record.h"
#include "support/host_builder.h"
#include "support/in_child.h"
#include "support/journal_state.h"

namespace {

class JournalFile : public ::testing::Test {
 protected:
  void SetUp() override {
    host.Enter();
    StartWithoutJournal();
  }
  void TearDown() override { ForgetJournalState(); }
  // A record of a rename of `from` to `to` (which the files may or may not
  // show).
  JournalRecord Rename(const std::string& from, const std::string& to) {
    JournalRecord r;
    r.what = "D";
    r.area = 1;
    r.summary = "a rename";
    FilePart& f = r.files.emplace_back();
    f.kind = FilePart::Kind::kRename;
    f.from = host.root() + "/" + from;
    f.to = host.root() + "/" + to;
    struct stat st;
    if (stat(f.from.c_str(), &st) == 0) f.file = {st.st_dev, st.st_ino, st.st_size, 0, 0};
    return r;
  }
  HostBuilder host;
};

TEST_F(JournalFile, IdsGrowByOneAndARecordWrittenAgainSupersedesItsLine) {
  JournalRecord a = Rename("A", "B"), b = Rename("C", "D");
  ASSERT_FALSE(WriteRecords({&a, &b}));
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(b.id, 2);
  a.summary = "made again";
  ASSERT_FALSE(WriteRecords({&a}));
  EXPECT_EQ(a.id, 1);
  a.state = RecordState::kDone;
  b.state = RecordState::kNotDone;
  ASSERT_FALSE(SettleRecords({&a, &b}, {"", "nothing"}));
  JournalRecord c = Rename("E", "F");
  ASSERT_FALSE(WriteRecords({&c}));
  EXPECT_EQ(c.id, 3);
  JournalContents journal;
  ASSERT_EQ(ReadJournal(journal).value, 0);
  ASSERT_EQ(journal.records.size(), 3u);
  EXPECT_EQ(journal.records[0].summary, "made again");
  EXPECT_EQ(journal.records[0].state, RecordState::kDone);
  EXPECT_EQ(journal.records[1].state, RecordState::kNotDone);
  EXPECT_EQ(journal.records[1].summary, "nothing");
  // Still being worked on by this process: pending, not judged.
  EXPECT_EQ(journal.records[2].state, RecordState::kPending);
  EXPECT_FALSE(journal.records[2].judged);
  EXPECT_EQ(journal.last_id, 3);
}

TEST_F(JournalFile, ARecordWhoseRunEndedIsJudgedFromTheFilesAndMarkedByTheNextWriter) {
  host.WriteFile("HERE", "x");
  host.WriteFile("MOVED", "y");
  // Two runs that end after their records: one whose rename never
  // happened, one whose rename did.
  ASSERT_EQ(InChild([&] {
              JournalRecord never = Rename("HERE", "THERE");
              JournalRecord made = Rename("MOVED", "GONE");
              WriteRecords({&never, &made});
              rename("MOVED", "GONE");
              _exit(0);
            }),
            0);
  JournalContents journal;
  ASSERT_EQ(ReadJournal(journal).value, 0);
  ASSERT_EQ(journal.records.size(), 2u);
  EXPECT_EQ(journal.records[0].state, RecordState::kNotDone);
  EXPECT_TRUE(journal.records[0].judged);
  EXPECT_EQ(journal.records[1].state, RecordState::kDone);
  // Reading wrote nothing; the next writer marks them.
  EXPECT_EQ(host.ReadFile(kJournalName).find("\tjudged"), std::string::npos);
  JournalRecord next = Rename("X", "Y");
  ASSERT_FALSE(WriteRecords({&next}));
  const std::string text = host.ReadFile(kJournalName);
  EXPECT_NE(text.find("\n1\tnot-done\tjudged\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n2\tdone\tjudged\n"), std::string::npos) << text;
  EXPECT_EQ(next.id, 3);
}

TEST_F(JournalFile, ALineATornWriteLeftIsNoRecordAndTheNextOneStartsAfreshLine) {
  JournalRecord a = Rename("A", "B");
  ASSERT_FALSE(WriteRecords({&a}));
  a.state = RecordState::kDone;
  ASSERT_FALSE(SettleRecords({&a}));
  host.WriteFile(kJournalName, host.ReadFile(kJournalName) + "7\tt=17\tby=D\tarea=1\tsum=cut sh");
  ForgetJournalState();
  JournalRecord b = Rename("C", "D");
  ASSERT_FALSE(WriteRecords({&b}));
  JournalContents journal;
  ASSERT_EQ(ReadJournal(journal).value, 0);
  ASSERT_EQ(journal.records.size(), 2u);
  EXPECT_EQ(journal.records[0].id, 1);
  EXPECT_EQ(b.id, 2);
  EXPECT_EQ(journal.records[1].id, 2);
  EXPECT_EQ(journal.records[1].summary, "a rename");
}

TEST_F(JournalFile, WhatIsOldIsPrunedAndAnUnfinishedLineStopsNothing) {
  host.WriteFile(kJournalName,
                 "# the head\n1\tt=100\tby=D\tarea=1\tsum=long ago\n1\tdone\n"
                 "7\tt=200\tby=D\tarea=1\tsum=cut sh");
  ForgetJournalState();
  ASSERT_FALSE(TidyJournalOnce());
  const std::string text = host.ReadFile(kJournalName);
  EXPECT_EQ(text.find("long ago"), std::string::npos) << text;
  EXPECT_EQ(text.find("cut sh"), std::string::npos) << text;
  // The ids go on from the last one the journal held.
  JournalRecord next = Rename("A", "B");
  ASSERT_FALSE(WriteRecords({&next}));
  EXPECT_EQ(next.id, 2);
}

}  // namespace
