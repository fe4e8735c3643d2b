#include "intake/toss_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TicFile Tic(bool replaces_own = false, bool with_size = true) {
  TicFile tic;
  tic.area = "FOO";
  tic.file = "X.ZIP";
  tic.crc = 0x1234;
  if (with_size) tic.size = 10;
  if (replaces_own) tic.replaces = {"x.*"};
  return tic;
}

AreaNameState Area(bool listed, bool present, uint32_t crc = 0x1234, uint64_t size = 10,
                   bool same_file = false) {
  AreaNameState state;
  state.listed = listed;
  state.present = present;
  state.crc = crc;
  state.size = size;
  state.same_file = same_file;
  return state;
}

struct Case {
  const char* what;
  TicFile tic;
  bool in_inbound, waiting;
  AreaNameState state;
  TossKind kind;
  TossPlacement placement;
  bool replace_entry, drop_inbound_name;
};

TEST(DecideToss, EachStateOfTheAreaGivesItsDecision) {
  const Case cases[] = {
      {"a new name", Tic(), true, false, Area(false, false), TossKind::kToss, TossPlacement::kNew,
       false, false},
      {"listed with the same content", Tic(), true, false, Area(true, true), TossKind::kDuplicate,
       TossPlacement::kNone, false, false},
      {"listed with the same content, replacing itself", Tic(true), true, false, Area(true, true),
       TossKind::kDuplicate, TossPlacement::kNone, false, false},
      {"there unlisted with the same content", Tic(), true, false, Area(false, true),
       TossKind::kToss, TossPlacement::kReplace, false, false},
      {"listed with other content", Tic(), true, false, Area(true, true, 0x9999),
       TossKind::kNameTaken, TossPlacement::kNone, false, false},
      {"the same CRC but another size", Tic(), true, false, Area(true, true, 0x1234, 11),
       TossKind::kNameTaken, TossPlacement::kNone, false, false},
      {"there unlisted with other content", Tic(), true, false, Area(false, true, 0x9999),
       TossKind::kNameTaken, TossPlacement::kNone, false, false},
      {"listed without its file", Tic(), true, false, Area(true, false), TossKind::kNameTaken,
       TossPlacement::kNone, false, false},
      {"other content, replaced", Tic(true), true, false, Area(true, true, 0x9999),
       TossKind::kToss, TossPlacement::kReplace, true, false},
      {"listed without its file, replaced", Tic(true), true, false, Area(true, false),
       TossKind::kToss, TossPlacement::kNew, true, false},
      {"unlisted other content, replaced", Tic(true), true, false, Area(false, true, 0x9999),
       TossKind::kToss, TossPlacement::kReplace, false, false},
      {"a second name of INBOUND's file, unlisted", Tic(), true, false,
       Area(false, true, 0x1234, 10, true), TossKind::kToss, TossPlacement::kNone, false, true},
      {"a second name of INBOUND's file, listed", Tic(), true, false,
       Area(true, true, 0x1234, 10, true), TossKind::kDone, TossPlacement::kNone, true, true},
      {"a copy over its own name, listed", Tic(true), true, false,
       Area(true, true, 0x1234, 10, true), TossKind::kToss, TossPlacement::kNone, true, true},
      {"placed by a killed toss, unlisted", Tic(), false, true, Area(false, true),
       TossKind::kToss, TossPlacement::kNone, false, false},
      {"placed and listed by a killed toss", Tic(), false, true, Area(true, true), TossKind::kDone,
       TossPlacement::kNone, true, false},
      {"placed over its own name by a killed toss", Tic(true), false, true, Area(true, true),
       TossKind::kToss, TossPlacement::kNone, true, false},
      {"placed, no Size in the TIC", Tic(false, false), false, false, Area(false, true, 0x1234, 99),
       TossKind::kToss, TossPlacement::kNone, false, false},
      {"not arrived, other content in the area", Tic(), false, true, Area(true, true, 0x9999),
       TossKind::kWaiting, TossPlacement::kNone, false, false},
      {"not arrived, nothing in the area", Tic(), false, true, Area(false, false),
       TossKind::kWaiting, TossPlacement::kNone, false, false},
      {"the hold ran out", Tic(), false, false, Area(false, false), TossKind::kNoFile,
       TossPlacement::kNone, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TossDecision d = DecideToss(c.tic, c.in_inbound, c.waiting, c.state);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.placement, c.placement);
    EXPECT_EQ(d.replace_entry, c.replace_entry);
    EXPECT_EQ(d.drop_inbound_name, c.drop_inbound_name);
  }
}

TEST(TicDescriptionLines, LdescWinsWhereItHoldsTextElseDesc) {
  struct Case {
    std::vector<std::string> ldesc;
    std::string desc;
    std::vector<std::string> lines;
  } const cases[] = {
      {{"One", "", "Three  "}, "Desc", {"One", "", "Three"}},
      {{"", "  "}, "Desc\tline\x1b", {"Desc line"}},
      {{}, "", {}},
      {{}, "   ", {}},
      {{"A\x02" "B"}, "", {"A B"}},
  };
  for (const Case& c : cases) {
    TicFile tic;
    tic.ldesc = c.ldesc;
    tic.desc = c.desc;
    EXPECT_EQ(TicDescriptionLines(tic), c.lines) << c.desc;
  }
}

}  // namespace
