// --toss as cron runs it: the program binary on a board with an INBOUND
// folder, each pair checked, placed and listed, or refused with its reason
// and moved into the bad folder, or left to wait for its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/sanitizer.h"
#include "support/host_builder.h"
#include "support/lock_holder.h"
#include "support/run_binary.h"
#include "support/toss_board.h"

namespace {

constexpr char kFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// The day every run of these tests takes for today.
constexpr char kToday[] = "2027-01-04 12:00:00";
constexpr char kTodayShort[] = "01-04-27";
constexpr std::time_t kDay = 24 * 60 * 60;

std::time_t TodayEpoch() {
  std::tm tm{};
  strptime(kToday, "%Y-%m-%d %H:%M:%S", &tm);
  return timegm(&tm);
}

const std::string kPayload = "payload bytes";  // 13 bytes

class TossCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kFaketime, R_OK) != 0) GTEST_SKIP() << "faketime is not installed";
    // libfaketime's first clock call looks itself up, allocating, inside
    // the sanitizer's allocator, which then waits on itself for ever.
    if (kBuiltWithSanitizer) GTEST_SKIP() << "a sanitizer's runtime takes no library preloaded before it";
  }
  BinaryOutcome Toss(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--toss", board.inbound()});
    return RunBinary(ORVANTO_BINARY, host.root(), args,
                     {std::string("LD_PRELOAD=") + kFaketime, std::string("FAKETIME=@") + kToday,
                      "NO_FAKE_STAT=1", "TZ=UTC", "ORVANTO_LOCK_WAIT_MS=0"});
  }
  // Every TIC in INBOUND arrived an hour before today, or days earlier.
  void Age(const std::string& tic, std::time_t days = 0) {
    board.Stamp(board.inbound() + tic, TodayEpoch() - 3600 - days * kDay);
  }
  std::string Bad() const { return board.inbound() + "BAD/"; }

  HostBuilder host;
  TossBoard board{host};
};

std::string Line(const std::string& name, uint64_t size, const std::string& desc) {
  return EntryLine(name, size, kTodayShort, desc) + "\r\n";
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// One TIC, with the file X.ZIP (kPayload) beside it unless told otherwise,
// against area 1 (OLD.ZIP listed, "12345"). {crc} in a line is the
// payload's CRC-32, {crc5} that of "12345".
struct Case {
  const char* what;
  std::vector<std::string> tic;
  std::string line_end;
  std::map<std::string, std::string> files;
  int status;
  std::string out;
  std::string listing_one;            // area 1's listing after ("" unchanged)
  std::vector<std::string> inbound;   // what stays in INBOUND (BAD aside)
  std::vector<std::string> bad;       // what the bad folder holds
  std::time_t age_days = 0;
  std::vector<std::string> args = {};
};

std::string Fill(std::string line) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{crc}", TicCrcText(kPayload)},
                            {"{crc5}", TicCrcText("12345")}}) {
    for (std::size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, key.size(), value);
  }
  return line;
}

const std::map<std::string, std::string> kX = {{"X.ZIP", kPayload}};
const std::string kTossedX = "1\ttossed\tX.ZIP\n--toss: 1 tossed into 1 area, 0 replaced, 0 bad, 0 waiting\n";
const std::vector<std::string> kXBad = {"A.TIC", "A.TIC.reason", "X.ZIP"};

std::string BadOut(const std::string& reason) {
  return "-\tbad\tA.TIC\t" + reason + "\n--toss: 0 tossed into 0 areas, 0 replaced, 1 bad, 0 waiting\n";
}

TEST_F(TossCommand, EachPairIsTossedRefusedWithItsReasonOrWaits) {
  const std::string old = TossBoard::OldListing();
  const std::string lower_crc = [] {
    std::string crc = TicCrcText(kPayload);
    for (char& c : crc) c = static_cast<char>(std::tolower(c));
    return crc;
  }();
  const Case cases[] = {
      {"CR LF lines, Desc", {"Area FOO", "File X.ZIP", "Size 13", "Crc {crc}", "Desc A file"},
       "\r\n", kX, 0, kTossedX, old + Line("X.ZIP", 13, "A file"), {}, {}},
      {"keywords in any case, LF lines, the tag in lower case, crc in lower case",
       {"aREA foo", "fIlE X.ZIP", "CRC " + lower_crc, "dEsC Mixed", "sIZE 13"}, "\n", kX, 0,
       kTossedX, old + Line("X.ZIP", 13, "Mixed"), {}, {}},
      {"Ldesc over three lines wins over Desc",
       {"Area FOO", "File X.ZIP", "Crc {crc}", "Desc Short", "Ldesc First", "LDESC Second",
        "ldesc Third"},
       "\r\n", kX, 0, kTossedX, old + Line("X.ZIP", 13, "First\x02Second\x02Third"), {}, {}},
      {"leading zeros in Crc", {"Area FOO", "File X.ZIP", "Crc 0000{crc}"}, "\n", kX, 0, kTossedX,
       old + Line("X.ZIP", 13, "[No Description Provided]"), {}, {}},
      {"a file named in lower case", {"Area FOO", "File x.zip", "Crc {crc}", "Desc Low"}, "\n",
       {{"x.zip", kPayload}}, 0, kTossedX, old + Line("X.ZIP", 13, "Low"), {}, {}},
      {"control bytes of a Desc become blanks",
       {"Area FOO", "File X.ZIP", "Crc {crc}", "Desc A\x1b[31m red\x02one"}, "\n", kX, 0, kTossedX,
       old + Line("X.ZIP", 13, "A [31m red one"), {}, {}},
      {"unknown-area", {"Area NOPE", "File X.ZIP", "Crc {crc}"}, "\n", kX, 1,
       BadOut("unknown-area: NOPE"), "", {}, kXBad},
      {"bad-password", {"Area SEC", "File X.ZIP", "Crc {crc}", "Pw wrong"}, "\n", kX, 1,
       BadOut("bad-password"), "", {}, kXBad},
      {"no Pw where the map gives one", {"Area SEC", "File X.ZIP", "Crc {crc}"}, "\n", kX, 1,
       BadOut("bad-password"), "", {}, kXBad},
      {"not-8.3: a path", {"Area FOO", "File ../X.ZIP", "Crc {crc}"}, "\n", kX, 1,
       BadOut("not-8.3: ../X.ZIP"), "", {"X.ZIP"}, {"A.TIC", "A.TIC.reason"}},
      {"not-8.3: a drive", {"Area FOO", "File C:X.ZIP", "Crc {crc}"}, "\n", kX, 1,
       BadOut("not-8.3: C:X.ZIP"), "", {"X.ZIP"}, {"A.TIC", "A.TIC.reason"}},
      {"not-8.3: from the root", {"Area FOO", "File /X.ZIP", "Crc {crc}"}, "\n", kX, 1,
       BadOut("not-8.3: /X.ZIP"), "", {"X.ZIP"}, {"A.TIC", "A.TIC.reason"}},
      {"not-8.3: the listing's own name", {"Area FOO", "File SFFILES.BBS", "Crc {crc}"}, "\n",
       {{"SFFILES.BBS", kPayload}}, 1, BadOut("not-8.3: SFFILES.BBS"), "", {},
       {"A.TIC", "A.TIC.reason", "SFFILES.BBS"}},
      {"waiting for its file", {"Area FOO", "File W.ZIP", "Crc {crc}"}, "\n", {}, 0,
       "-\twaiting\tA.TIC\n", "", {"A.TIC"}, {}},
      {"the hold runs out: no-file", {"Area FOO", "File W.ZIP", "Crc {crc}"}, "\n", {}, 1,
       BadOut("no-file: W.ZIP"), "", {}, {"A.TIC", "A.TIC.reason"}, 8},
      {"a longer hold still waits", {"Area FOO", "File W.ZIP", "Crc {crc}"}, "\n", {}, 0,
       "-\twaiting\tA.TIC\n", "", {"A.TIC"}, {}, 8, {"--hold-days", "10"}},
      {"size-mismatch", {"Area FOO", "File X.ZIP", "Size 99", "Crc {crc}"}, "\n", kX, 1,
       BadOut("size-mismatch: Size 99, file 13"), "", {}, kXBad},
      {"crc-mismatch", {"Area FOO", "File X.ZIP", "Crc DEADBEEF"}, "\n", kX, 1,
       BadOut("crc-mismatch: Crc DEADBEEF, file " + TicCrcText(kPayload)), "", {}, kXBad},
      {"unreadable: no Crc", {"Area FOO", "File X.ZIP"}, "\n", kX, 1,
       BadOut("unreadable: no Crc"), "", {"X.ZIP"}, {"A.TIC", "A.TIC.reason"}},
      {"unreadable: a NUL byte", {"Area FOO", std::string("File X.ZIP\0", 11), "Crc {crc}"}, "\n",
       kX, 1, BadOut("unreadable: NUL byte in line 2"), "", {"X.ZIP"}, {"A.TIC", "A.TIC.reason"}},
      {"unreadable: over 64 KiB", {"Area FOO", "File X.ZIP", "Crc {crc}", std::string(70000, 'x')},
       "\n", kX, 1, BadOut("unreadable: larger than 64 KiB"), "", {"X.ZIP"},
       {"A.TIC", "A.TIC.reason"}},
      {"duplicate: listed with the same content",
       {"Area FOO", "File OLD.ZIP", "Crc {crc5}"}, "\n", {{"OLD.ZIP", "12345"}}, 1,
       BadOut("duplicate: OLD.ZIP is listed in area 1"), "", {}, {"A.TIC", "A.TIC.reason", "OLD.ZIP"}},
      {"name-taken: listed with other content", {"Area FOO", "File OLD.ZIP", "Crc {crc}"}, "\n",
       {{"OLD.ZIP", kPayload}}, 1, BadOut("name-taken: OLD.ZIP in area 1 holds another file"), "",
       {}, {"A.TIC", "A.TIC.reason", "OLD.ZIP"}},
      {"Replaces another name",
       {"Area FOO", "File X.ZIP", "Crc {crc}", "Desc New", "Replaces old.*"}, "\n", kX, 0,
       "1\ttossed\tX.ZIP\n1\treplaced\tOLD.ZIP\n"
       "--toss: 1 tossed into 1 area, 1 replaced, 0 bad, 0 waiting\n",
       "Banner\r\n" + Line("X.ZIP", 13, "New"), {}, {}},
      {"Replaces its own name",
       {"Area FOO", "File OLD.ZIP", "Crc {crc}", "Desc Newer", "Replaces OLD.ZIP"}, "\n",
       {{"OLD.ZIP", kPayload}}, 0,
       "1\ttossed\tOLD.ZIP\n--toss: 1 tossed into 1 area, 0 replaced, 0 bad, 0 waiting\n",
       "Banner\r\n" + Line("OLD.ZIP", 13, "Newer"), {}, {}},
  };
  // What a hostile name would reach from INBOUND: never moved.
  host.WriteFile("X.ZIP", kPayload);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.WriteFile("C:\\ONE\\SFFILES.BBS", old);
    host.WriteFile("C:\\ONE\\OLD.ZIP", "12345");
    for (const std::string& name : TossBoard::Names(board.inbound()))
      if (name != "BAD") host.Remove(board.inbound() + name);
    if (host.Exists(Bad())) {
      for (const std::string& name : TossBoard::Names(Bad())) host.Remove(Bad() + name);
    }
    std::vector<std::string> lines;
    for (const std::string& line : c.tic) lines.push_back(Fill(line));
    board.WriteTic("A.TIC", lines, c.line_end);
    for (const auto& [name, bytes] : c.files) host.WriteFile(board.inbound() + name, bytes);
    Age("A.TIC", c.age_days);

    const BinaryOutcome run = Toss(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(host.ReadFile("C:\\ONE\\SFFILES.BBS"), c.listing_one.empty() ? old : c.listing_one);
    std::vector<std::string> left;
    for (const std::string& name : TossBoard::Names(board.inbound()))
      if (name != "BAD" && name != ".orvanto-kept") left.push_back(name);  // the journal's
    EXPECT_EQ(left, Sorted(c.inbound));
    EXPECT_EQ(TossBoard::Names(Bad()), Sorted(c.bad));
    if (c.status == 0 && c.inbound.empty()) {
      // The file is in the area under its 8.3 name in upper case, whole.
      const std::string name = c.out.substr(c.out.find("tossed\t") + 7, c.out.find('\n') - c.out.find("tossed\t") - 7);
      EXPECT_EQ(host.ReadFile("C:\\ONE\\" + name), kPayload);
    }
    EXPECT_EQ(host.ReadFile("X.ZIP"), kPayload);
    if (c.out.find("replaced\tOLD.ZIP") != std::string::npos) {
      EXPECT_FALSE(host.Exists("C:\\ONE\\OLD.ZIP"));
    }
    if (!c.bad.empty()) {
      const std::string reason = host.ReadFile(Bad() + "A.TIC.reason");
      EXPECT_EQ(reason.substr(0, reason.find('\n')),
                "A.TIC: " + c.out.substr(c.out.find("bad\tA.TIC\t") + 10,
                                         c.out.find('\n') - c.out.find("bad\tA.TIC\t") - 10));
    }
  }
}

// A name holding an escape byte is not an 8.3 name, and the byte never
// reaches the terminal or cron's mail raw.
TEST_F(TossCommand, AnEscapeInANameIsShownNotSent) {
  board.WriteTic("A.TIC", {"Area FOO", "File X\x1b[2J.ZIP", "Crc 1", "Desc \x1b[5mblink"});
  host.WriteFile(board.inbound() + "X\x1b[2J.ZIP", kPayload);
  Age("A.TIC");
  const BinaryOutcome run = Toss();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.rfind("-\tbad\tA.TIC\tnot-8.3: X", 0), 0u) << run.out;
  EXPECT_EQ(TossBoard::OldListing(), host.ReadFile("C:\\ONE\\SFFILES.BBS"));
}

}  // namespace
