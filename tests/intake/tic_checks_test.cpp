#include "intake/tic_checks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/seam/file_ops.h"
#include "support/nonregular_files.h"
#include "support/scratch_dir_test.h"

namespace {

constexpr int64_t kDay = 24 * 60 * 60;
constexpr int64_t kNow = 1'700'000'000;

// The CRC-32 of "123456789", the check value of the ZIP polynomial.
const char kPayload[] = "123456789";

TicFile Tic(const std::string& text) {
  TicReading reading = ReadTicFile(text);
  EXPECT_TRUE(reading.tic) << text << " -> " << reading.detail;
  return reading.tic ? *reading.tic : TicFile{};
}

TicAreaMap Map() {
  TicAreasReading reading = ParseTicAreas("FOO 1\nSEC 2 Secret\n", nullptr);
  EXPECT_TRUE(reading.ok());
  return reading.map;
}

// "word" or "word: detail", as a tosser reports it.
std::string Outcome(const TicCheck& check) {
  std::string s = TicReasonWord(check.verdict);
  if (!check.detail.empty()) s += ": " + check.detail;
  return s;
}

class TicPair : public ScratchDirTest {
 protected:
  // Checks the TIC against INBOUND holding exactly files (name -> bytes),
  // the TIC received age seconds ago.
  TicPairCheck Check(const std::string& tic_text, const std::map<std::string, std::string>& files,
                     int64_t age = 0, int hold_days = 7) {
    std::string inbound = dir + "in" + std::to_string(++round_) + "/";
    host.MakeDir(inbound);
    std::vector<std::string> names{"A.TIC"};
    host.WriteFile(inbound + "A.TIC", tic_text);
    for (const auto& [name, bytes] : files) {
      host.WriteFile(inbound + name, bytes);
      names.push_back(name);
    }
    map_ = Map();
    tic_ = Tic(tic_text);
    return CheckTicPair(tic_, map_, inbound, names, "A.TIC", kNow - age, kNow, hold_days);
  }
  int round_ = 0;
  TicAreaMap map_;
  TicFile tic_;
};

}  // namespace

TEST(TicChecks, ReasonWords) {
  struct Case {
    TicVerdict verdict;
    std::string word;
  } cases[] = {
      {TicVerdict::kPasses, ""},
      {TicVerdict::kUnknownArea, "unknown-area"},
      {TicVerdict::kBadPassword, "bad-password"},
      {TicVerdict::kNot83, "not-8.3"},
      {TicVerdict::kWaiting, "waiting"},
      {TicVerdict::kNoFile, "no-file"},
      {TicVerdict::kSizeMismatch, "size-mismatch"},
      {TicVerdict::kCrcMismatch, "crc-mismatch"},
      {TicVerdict::kCannotRead, "cannot-read"},
  };
  for (const Case& c : cases) EXPECT_EQ(TicReasonWord(c.verdict), c.word);
}

TEST(TicChecks, TheRouteChecksInOrder) {
  const TicAreaMap map = Map();
  struct Case {
    std::string tic;
    std::string outcome;
  } cases[] = {
      {"Area FOO\nFile X.ZIP\nCrc 1\n", ""},
      {"Area foo\nFile x.zip\nCrc 1\n", ""},
      // The tag comes first, then the password, then the name.
      {"Area BAR\nFile ../X.ZIP\nCrc 1\n", "unknown-area: BAR"},
      {"Area SEC\nFile ../X.ZIP\nCrc 1\n", "bad-password"},
      {"Area SEC\nFile X.ZIP\nCrc 1\nPw Wrong\n", "bad-password"},
      {"Area SEC\nFile X.ZIP\nCrc 1\nPw Secret2\n", "bad-password"},
      {"Area Sec\nFile X.ZIP\nCrc 1\nPw sEcReT\n", ""},
      // A route without a password takes any Pw, or none.
      {"Area FOO\nFile X.ZIP\nCrc 1\nPw Anything\n", ""},
      {"Area SEC\nFile ../X.ZIP\nCrc 1\nPw SECRET\n", "not-8.3: ../X.ZIP"},
      {"Area FOO\nFile C:X.ZIP\nCrc 1\n", "not-8.3: C:X.ZIP"},
      {"Area FOO\nFile /X.ZIP\nCrc 1\n", "not-8.3: /X.ZIP"},
      {"Area FOO\nFile ..\\X.ZIP\nCrc 1\n", "not-8.3: ..\\X.ZIP"},
      {"Area FOO\nFile X\x1b.ZIP\nCrc 1\n", "not-8.3: X\x1b.ZIP"},
      {"Area FOO\nFile ..\nCrc 1\n", "not-8.3: .."},
      {"Area FOO\nFile LONGNAME1.ZIP\nCrc 1\n", "not-8.3: LONGNAME1.ZIP"},
      {"Area FOO\nFile X.ZIPX\nCrc 1\n", "not-8.3: X.ZIPX"},
      {"Area FOO\nFile X Y.ZIP\nCrc 1\n", "not-8.3: X Y.ZIP"},
      {"Area FOO\nFile A.B.C\nCrc 1\n", "not-8.3: A.B.C"},
      // The area's own listing files are no file a TIC may bring.
      {"Area FOO\nFile SFFILES.BBS\nCrc 1\n", "not-8.3: SFFILES.BBS"},
      {"Area FOO\nFile sffiles.bak\nCrc 1\n", "not-8.3: sffiles.bak"},
      {"Area FOO\nFile SFFILES.12\nCrc 1\n", "not-8.3: SFFILES.12"},
  };
  for (const Case& c : cases) {
    const TicAreaRoute* route = nullptr;
    TicCheck check = CheckTicRoute(Tic(c.tic), map, &route);
    EXPECT_EQ(Outcome(check), c.outcome) << c.tic;
    EXPECT_EQ(route != nullptr, c.outcome.rfind("unknown-area", 0) != 0) << c.tic;
  }
}

TEST(TicChecks, AMissingFileWaitsForTheHold) {
  struct Case {
    bool present;
    int64_t age;
    int hold_days;
    TicVerdict verdict;
  } cases[] = {
      {true, 30 * kDay, 7, TicVerdict::kPasses},
      {false, 0, 7, TicVerdict::kWaiting},
      {false, 7 * kDay - 1, 7, TicVerdict::kWaiting},
      {false, 7 * kDay, 7, TicVerdict::kNoFile},
      {false, 1 * kDay, 1, TicVerdict::kNoFile},
      {false, 0, 0, TicVerdict::kNoFile},
      // A TIC stamped in the future waits until it is old.
      {false, -3 * kDay, 1, TicVerdict::kWaiting},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckTicArrival(c.present, kNow - c.age, kNow, c.hold_days), c.verdict)
        << c.present << " " << c.age << " " << c.hold_days;
}

TEST_F(TicPair, EachReasonInItsOrder) {
  const std::string x = "File X.ZIP\n";
  struct Case {
    std::string tic;
    std::map<std::string, std::string> files;
    int64_t age;
    std::string outcome;
  } cases[] = {
      {"Area FOO\n" + x + "Crc CBF43926\nSize 9\n", {{"X.ZIP", kPayload}}, 0, ""},
      {"Area FOO\n" + x + "Crc cbf43926\n", {{"X.ZIP", kPayload}}, 0, ""},
      {"Area BAR\nFile ../X.ZIP\nCrc 0\nSize 1\n", {}, 30 * kDay, "unknown-area: BAR"},
      {"Area SEC\nFile ../X.ZIP\nCrc 0\nSize 1\n", {}, 30 * kDay, "bad-password"},
      {"Area FOO\nFile ../X.ZIP\nCrc 0\nSize 1\n", {}, 30 * kDay, "not-8.3: ../X.ZIP"},
      {"Area FOO\n" + x + "Crc 0\nSize 1\n", {}, 1 * kDay, "waiting"},
      {"Area FOO\n" + x + "Crc 0\nSize 1\n", {}, 7 * kDay, "no-file: X.ZIP"},
      {"Area FOO\n" + x + "Crc 0\nSize 10\n", {{"X.ZIP", kPayload}}, 0,
       "size-mismatch: Size 10, file 9"},
      {"Area FOO\n" + x + "Crc 0BADC0DE\nSize 9\n", {{"X.ZIP", kPayload}}, 0,
       "crc-mismatch: Crc 0BADC0DE, file CBF43926"},
      {"Area FOO\n" + x + "Crc BADC0DE\n", {{"X.ZIP", kPayload}}, 0,
       "crc-mismatch: Crc 0BADC0DE, file CBF43926"},
      // Leading zeros in Crc, given or left out.
      {"Area FOO\nFile F.TXT\nCrc 00015067\n", {{"F.TXT", "file 328"}}, 0, ""},
      {"Area FOO\nFile F.TXT\nCrc 15067\n", {{"F.TXT", "file 328"}}, 0, ""},
      {"Area FOO\nFile E.TXT\nCrc 0\nSize 0\n", {{"E.TXT", ""}}, 0, ""},
      // The file in INBOUND in any letter case, and File in any letter case.
      {"Area FOO\n" + x + "Crc CBF43926\n", {{"x.zip", kPayload}}, 0, ""},
      {"Area FOO\nFile x.Zip\nCrc CBF43926\n", {{"X.ZIP", kPayload}}, 0, ""},
      {"Area FOO\nFile x.Zip\nCrc CBF43926\n", {{"X.ZIP", "other"}, {"x.Zip", kPayload}}, 0, ""},
      // The TIC itself is never its own file.
      {"Area FOO\nFile a.tic\nCrc CBF43926\n", {}, 0, "waiting"},
  };
  for (const Case& c : cases) {
    TicPairCheck pair = Check(c.tic, c.files, c.age);
    EXPECT_EQ(Outcome(pair.check), c.outcome) << c.tic;
    EXPECT_EQ(pair.err, 0) << c.tic;
    if (pair.check.passes()) {
      ASSERT_NE(pair.route, nullptr) << c.tic;
      EXPECT_EQ(pair.route->area, 1) << c.tic;
      EXPECT_EQ(pair.size, c.files.at(pair.payload_name).size()) << c.tic;
    }
  }
}

TEST_F(TicPair, NamesTheFileFoundEvenWhenTheRouteRefusesThePair) {
  TicPairCheck pair = Check("Area BAR\nFile X.ZIP\nCrc CBF43926\n", {{"x.zip", kPayload}});
  EXPECT_EQ(Outcome(pair.check), "unknown-area: BAR");
  EXPECT_EQ(pair.payload_name, "x.zip");
  pair = Check("Area FOO\nFile X.ZIP\nCrc CBF43926\n", {{"x.zip", kPayload}});
  EXPECT_EQ(Outcome(pair.check), "");
  EXPECT_EQ(pair.payload_name, "x.zip");
  EXPECT_EQ(pair.crc, 0xCBF43926u);
  pair = Check("Area FOO\nFile X.ZIP\nCrc CBF43926\n", {});
  EXPECT_EQ(Outcome(pair.check), "waiting");
  EXPECT_EQ(pair.payload_name, "");
}

TEST_F(TicPair, ANameThatIsNoRegularFileIsNoFileOfThePair) {
  const std::string inbound = dir + "in/";
  host.MakeDir(inbound + "X.ZIP");
  MakeFifo(inbound + "Y.ZIP");
  const TicAreaMap map = Map();
  const std::vector<std::string> names{"A.TIC", "X.ZIP", "Y.ZIP", "GONE.ZIP"};
  for (const char* file : {"X.ZIP", "Y.ZIP", "GONE.ZIP"}) {
    TicFile tic = Tic("Area FOO\nFile " + std::string(file) + "\nCrc 0\n");
    TicPairCheck pair = CheckTicPair(tic, map, inbound, names, "A.TIC", kNow - kDay, kNow, 7);
    EXPECT_EQ(Outcome(pair.check), "waiting") << file;
    EXPECT_EQ(pair.payload_name, "") << file;
    pair = CheckTicPair(tic, map, inbound, names, "A.TIC", kNow - 8 * kDay, kNow, 7);
    EXPECT_EQ(Outcome(pair.check), "no-file: " + std::string(file)) << file;
  }
}

TEST_F(TicPair, AFileThatCannotBeReadLeavesThePairUndecided) {
  file_faults::FailEvery(FileOp::kRead, Errno(EIO));
  TicPairCheck pair = Check("Area FOO\nFile X.ZIP\nCrc CBF43926\n", {{"X.ZIP", kPayload}});
  EXPECT_EQ(Outcome(pair.check), "cannot-read: X.ZIP");
  EXPECT_EQ(pair.err, EIO);
  EXPECT_EQ(pair.payload_name, "X.ZIP");
  file_faults::Reset();
  file_faults::FailEvery(FileOp::kOpen, Errno(EMFILE));
  pair = Check("Area FOO\nFile X.ZIP\nCrc CBF43926\n", {{"X.ZIP", kPayload}});
  EXPECT_EQ(Outcome(pair.check), "cannot-read: X.ZIP");
  EXPECT_EQ(pair.err, EMFILE);
}

namespace {
std::string g_cut_path;
void CutTheFileShort() {
  file_faults::HookEvery(FileOp::kRead, nullptr);
  if (truncate(g_cut_path.c_str(), 3) != 0) std::abort();
}
void GrowTheFile() {
  file_faults::HookEvery(FileOp::kRead, nullptr);
  FILE* f = std::fopen(g_cut_path.c_str(), "ab");
  if (!f || std::fputs("more", f) < 0) std::abort();
  std::fclose(f);
}
}  // namespace

TEST_F(TicPair, AFileThatChangesWhileItIsSummedIsNotJudged) {
  for (void (*hook)() : {CutTheFileShort, GrowTheFile}) {
    // The next inbound folder Check makes.
    g_cut_path = dir + "in" + std::to_string(round_ + 1) + "/X.ZIP";
    file_faults::HookEvery(FileOp::kRead, hook);
    TicPairCheck pair =
        Check("Area FOO\nFile X.ZIP\nCrc CBF43926\nSize 9\n", {{"X.ZIP", kPayload}});
    file_faults::HookEvery(FileOp::kRead, nullptr);
    EXPECT_EQ(Outcome(pair.check), "cannot-read: X.ZIP");
    EXPECT_EQ(pair.err, EAGAIN);
  }
}
