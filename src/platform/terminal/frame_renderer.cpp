#include "platform/terminal/frame_renderer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace {

// The PC numbers colours blue-green-red from bit 0, ANSI red-green-blue.
constexpr int AnsiColour(int bios) { return ((bios & 1) << 2) | (bios & 2) | ((bios >> 2) & 1); }

constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kForegroundBits = 0x0F;
constexpr uint8_t kBlinkBit = 0x80;
// All of an attribute that a blank cell shows.
constexpr uint8_t kBlankLook = kBackgroundBits | kBlinkBit;
// Rewriting more cells than the longest CUP has bytes never pays.
constexpr int kMostRewritten = 8;

void AppendNumber(int n, std::string* out) {
  char digits[12];
  int len = 0;
  unsigned v = static_cast<unsigned>(n < 0 ? -n : n);
  do {
    digits[len++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  if (n < 0) *out += '-';
  while (len > 0) *out += digits[--len];
}

size_t Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The length of CSI n f, the default 1 left out.
size_t CsiLength(int n) { return n == 1 ? 3 : 3 + Digits(n); }

int ForegroundParam(uint8_t attr) {
  int fg = attr & kForegroundBits;
  return (fg & 8 ? 90 : 30) + AnsiColour(fg & 7);
}
int BackgroundParam(uint8_t attr) { return 40 + AnsiColour((attr >> 4) & 7); }

// CSI n f, with the parameter left out where it is the default 1.
std::string Csi(int n, char final_byte) {
  std::string s = "\x1b[";
  if (n != 1) AppendNumber(n, &s);
  s += final_byte;
  return s;
}

// The renditions that are either on or off, as a scheme shows an attribute.
constexpr uint8_t kBold = 1, kBlinking = 2, kReverse = 4;

// Red, and the bright colours that are not the plain text of lists and
// shadows (dark grey, light blue, light cyan): what a screen emphasises.
bool Emphasis(uint8_t fg) {
  return fg == 4 || fg == 10 || fg == 12 || fg == 13 || fg == 14 || fg == 15;
}

uint8_t Switches(uint8_t attr, ColourScheme scheme) {
  uint8_t on = attr & kBlinkBit ? kBlinking : 0;
  if (scheme == ColourScheme::kEightBold && (attr & 8)) on |= kBold;
  if (scheme == ColourScheme::kMonochrome) {
    if (Emphasis(attr & kForegroundBits)) on |= kBold;
    if (attr & kBackgroundBits) on |= kReverse;
  }
  return on;
}

class ParamList {
 public:
  explicit ParamList(std::string* out) : out_(out) {}
  void Add(int n) {
    if (!first_) *out_ += ';';
    AppendNumber(n, out_);
    first_ = false;
  }
  bool empty() const { return first_; }

 private:
  std::string* out_;
  bool first_ = true;
};

// Every parameter that shows attr in the scheme, from the terminal's
// defaults.
void AddAll(uint8_t attr, ColourScheme scheme, ParamList& params) {
  const uint8_t on = Switches(attr, scheme);
  if (on & kReverse) params.Add(7);
  if (on & kBold) params.Add(1);
  if (scheme == ColourScheme::kSixteen) params.Add(ForegroundParam(attr));
  if (scheme == ColourScheme::kEightBold) params.Add(30 + AnsiColour(attr & 7));
  if (scheme != ColourScheme::kMonochrome) params.Add(BackgroundParam(attr));
  if (on & kBlinking) params.Add(5);
}

// The bytes that change the pen from `from` (when known) to `to`.
std::string PenBytes(bool known, uint8_t from, uint8_t to, ColourScheme scheme) {
  if (known && from == to) return {};
  std::string out = "\x1b[";
  ParamList params(&out);
  if (!known) {
    // Start from nothing so no bold, underline or reverse of an earlier
    // program survives into our cells.
    params.Add(0);
    AddAll(to, scheme, params);
  } else if (scheme == ColourScheme::kSixteen) {
    if ((to ^ from) & kForegroundBits) params.Add(ForegroundParam(to));
    if ((to ^ from) & kBackgroundBits) params.Add(BackgroundParam(to));
    if ((to ^ from) & kBlinkBit) params.Add(to & kBlinkBit ? 5 : 25);
  } else {
    // Terminfo turns bold, blink and reverse off only with sgr0: whatever
    // goes off starts the pen from nothing again.
    const uint8_t was = Switches(from, scheme), now = Switches(to, scheme);
    if (was & ~now) {
      params.Add(0);
      AddAll(to, scheme, params);
    } else {
      const uint8_t turned_on = now & ~was;
      if (turned_on & kReverse) params.Add(7);
      if (turned_on & kBold) params.Add(1);
      if (scheme == ColourScheme::kEightBold) {
        if ((to ^ from) & 7) params.Add(30 + AnsiColour(to & 7));
        if ((to ^ from) & kBackgroundBits) params.Add(BackgroundParam(to));
      }
      if (turned_on & kBlinking) params.Add(5);
    }
  }
  if (params.empty()) return {};  // the same look: the scheme shows no difference
  out += 'm';
  return out;
}

int ColumnOf(int i) { return i % kScreenColumns + 1; }
int RowOf(int i) { return i / kScreenColumns + 1; }

}  // namespace

std::string AttributeSgr(uint8_t attr, ColourScheme scheme) {
  std::string s;
  ParamList params(&s);
  AddAll(attr, scheme, params);
  return s;
}

void FrameRenderer::FindGlyphs() {
  static const auto kAscii = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = Cp437ToAscii(static_cast<uint8_t>(c));
    return table;
  }();
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    glyphs_[code] = utf8_ ? Cp437Utf8(code) : std::string_view(&kAscii[code], 1);
    blank_[code] = glyphs_[code] == " ";
  }
}

bool FrameRenderer::NeedsPaint(const ScreenCells& cells, int i) const {
  if (RowOf(i) > shown_rows_) return false;
  if (!valid_) return true;
  const Cell now = cells[static_cast<size_t>(i)], was = previous_[static_cast<size_t>(i)];
  if (now == was) return false;
  return !(Blank(now) && Blank(was) && ((now.attr ^ was.attr) & kBlankLook) == 0);
}

int FrameRenderer::NextToPaint(const ScreenCells& cells, int i) const {
  // Most of a frame is the last one again: runs of unchanged cells are
  // passed over by the block, the rest looked at cell by cell.
  const int end = shown_rows_ * kScreenColumns;
  auto unchanged = [&](int from, int count) {
    return valid_ && from + count <= end &&
           std::memcmp(&cells[static_cast<size_t>(from)], &previous_[static_cast<size_t>(from)],
                       static_cast<size_t>(count) * sizeof(Cell)) == 0;
  };
  constexpr int kBlock = 8;
  for (; i < end; ++i) {
    while (i % kScreenColumns == 0 && unchanged(i, kScreenColumns)) i += kScreenColumns;
    while (unchanged(i, kBlock)) i += kBlock;
    if (i < end && NeedsPaint(cells, i)) return i;
  }
  return -1;
}

// The cheapest motion, worked out from lengths alone, and spelled out only
// when it is sent.
struct FrameRenderer::MotionPlan {
  size_t length = 0;
  bool absolute = true;
  bool carriage_return = false;  // CR first (the column from the line's start)
  int down = 0, up = 0;          // rows, by LF or CUD, by RI or CUU
  bool down_by_lf = false, up_by_ri = false;
  int right = 0, left = 0;       // columns, by CUF, by BS or CUB
  bool left_by_bs = false;
};

FrameRenderer::MotionPlan FrameRenderer::PlanMotion(Position from, int column, int row) {
  MotionPlan plan;
  plan.length = 3 + Digits(row) + (column != 1 ? 1 + Digits(column) : 0);
  if (from.row == 0) return plan;

  // LF and RI never scroll here: the cursor stays inside the 25 rows.
  MotionPlan relative;
  relative.absolute = false;
  size_t vertical = 0;
  const int dr = row - from.row;
  if (dr > 0) {
    relative.down = dr;
    relative.down_by_lf = static_cast<size_t>(dr) < CsiLength(dr);
    vertical = relative.down_by_lf ? static_cast<size_t>(dr) : CsiLength(dr);
  } else if (dr < 0) {
    relative.up = -dr;
    relative.up_by_ri = 2 * static_cast<size_t>(-dr) < CsiLength(-dr);
    vertical = relative.up_by_ri ? 2 * static_cast<size_t>(-dr) : CsiLength(-dr);
  }
  // From the line's start: CR works wherever writing the last column left
  // the cursor.
  size_t horizontal = 1 + (column == 1 ? 0 : CsiLength(column - 1));
  relative.carriage_return = true;
  relative.right = column - 1;
  if (from.column != 0) {
    const int dc = column - from.column;
    size_t direct = 0;
    if (dc > 0) direct = CsiLength(dc);
    if (dc < 0) direct = std::min(static_cast<size_t>(-dc), CsiLength(-dc));
    if (direct < horizontal) {
      horizontal = direct;
      relative.carriage_return = false;
      relative.right = dc > 0 ? dc : 0;
      relative.left = dc < 0 ? -dc : 0;
      relative.left_by_bs = dc < 0 && static_cast<size_t>(-dc) < CsiLength(-dc);
    }
  }
  relative.length = vertical + horizontal;
  return relative.length < plan.length ? relative : plan;
}

std::string FrameRenderer::Motion(Position from, int column, int row) {
  const MotionPlan plan = PlanMotion(from, column, row);
  std::string out;
  if (plan.absolute) {
    out = "\x1b[";
    AppendNumber(row, &out);
    if (column != 1) {
      out += ';';
      AppendNumber(column, &out);
    }
    out += 'H';
    return out;
  }
  if (plan.carriage_return) out += '\r';
  if (plan.down > 0) out += plan.down_by_lf ? std::string(static_cast<size_t>(plan.down), '\n') : Csi(plan.down, 'B');
  for (int k = 0; plan.up_by_ri && k < plan.up; ++k) out += "\x1bM";
  if (plan.up > 0 && !plan.up_by_ri) out += Csi(plan.up, 'A');
  if (plan.right > 0) out += Csi(plan.right, 'C');
  if (plan.left > 0) out += plan.left_by_bs ? std::string(static_cast<size_t>(plan.left), '\b') : Csi(plan.left, 'D');
  return out;
}

size_t FrameRenderer::MotionCost(Position from, Position to) {
  if (to.row == 0 || (from.column == to.column && from.row == to.row)) return 0;
  return PlanMotion(from, to.column, to.row).length;
}

std::string FrameRenderer::PenChange(uint8_t attr) const {
  return PenBytes(pen_known_, pen_, attr, scheme_);
}

void FrameRenderer::MoveTo(int column, int row, std::string* out) {
  if (column == at_.column && row == at_.row) return;
  *out += Motion(at_, column, row);
  at_ = {column, row};
}

void FrameRenderer::SetPen(uint8_t attr, std::string* out) {
  if (pen_known_ && pen_ == attr) return;
  *out += PenChange(attr);
  pen_ = attr;
  pen_known_ = true;
}

FrameRenderer::Position FrameRenderer::NextStop(const ScreenCells& cells, int i,
                                                const CursorView& cursor) const {
  const int next = NextToPaint(cells, i);
  if (next >= 0) return {ColumnOf(next), RowOf(next)};
  if (cursor.visible)
    return {std::clamp(cursor.column, 1, kScreenColumns), std::clamp(cursor.row, 1, shown_rows_)};
  return {};
}

int FrameRenderer::PaintBlanks(const ScreenCells& cells, int i, const CursorView& cursor,
                               std::string* out) {
  const Cell cell = cells[static_cast<size_t>(i)];
  const uint8_t look = cell.attr & kBlankLook;
  const int column = ColumnOf(i), row = RowOf(i);
  const int row_end = CellIndex(kScreenColumns, row);
  auto same_blank = [&](int k) {
    return Blank(cells[static_cast<size_t>(k)]) &&
           (cells[static_cast<size_t>(k)].attr & kBlankLook) == look;
  };
  int end = i;  // the last blank of this look in a row from i
  while (end < row_end && same_blank(end + 1)) ++end;
  int last = i;  // the last of them that needs painting
  for (int k = i; k <= end; ++k)
    if (NeedsPaint(cells, k)) last = k;
  const int count = last - i + 1;

  // A blank shows only its background and blink: keep the pen when those
  // agree, else choose the pen that costs least now and for the next cell
  // drawn.
  uint8_t pen = cell.attr;
  if (!pen_known_ || (pen_ & kBlankLook) != look) {
    const int next = NextToPaint(cells, last + 1);
    const bool next_drawn = next >= 0 && !Blank(cells[static_cast<size_t>(next)]);
    const uint8_t next_attr = next_drawn ? cells[static_cast<size_t>(next)].attr : 0;
    auto cost = [&](uint8_t candidate) {
      return PenChange(candidate).size() +
             (next_drawn ? PenBytes(true, candidate, next_attr, scheme_).size() : 0);
    };
    const uint8_t keep_text = static_cast<uint8_t>((pen_ & ~kBlankLook) | look);
    if (pen_known_ && cost(keep_text) < cost(pen)) pen = keep_text;
    if (next_drawn && (next_attr & kBlankLook) == look && cost(next_attr) < cost(pen))
      pen = next_attr;
  } else {
    pen = pen_;
  }

  // Erased (EL up to the line's end, else ECH; the cursor stays) or
  // written as spaces (the cursor moves on), whichever with the motion to
  // the next stop costs less. An erased cell never blinks, and keeps the
  // background only on a terminal with bce; EL only where the line ends at
  // column 80, so that nothing right of the screen is touched.
  const Position next = NextStop(cells, last + 1, cursor);
  const int after = ColumnOf(last) < kScreenColumns ? ColumnOf(last) + 1 : 0;
  const size_t spaces_cost = static_cast<size_t>(count) + MotionCost({after, row}, next);
  // In one colour a coloured background is reverse video, which an erase
  // does not keep either.
  const bool erasable = background_erase_ && (look & kBlinkBit) == 0 &&
                        (scheme_ != ColourScheme::kMonochrome || (look & kBackgroundBits) == 0);
  const std::string erase = !erasable ? std::string()
                            : end == row_end && terminal_columns_ == kScreenColumns
                                ? std::string("\x1b[K")
                                : Csi(count, 'X');
  const size_t erase_cost = erase.size() + MotionCost({column, row}, next);
  Approach(cells, column, row, pen, out);
  if (erasable && erase_cost < spaces_cost) {
    *out += erase;
  } else {
    out->append(static_cast<size_t>(count), ' ');
    at_.column = after;
  }
  return last + 1;
}

int FrameRenderer::PaintCell(const ScreenCells& cells, int i, std::string* out) {
  const Cell cell = cells[static_cast<size_t>(i)];
  const int column = ColumnOf(i);
  Approach(cells, column, RowOf(i), cell.attr, out);
  *out += Glyph(cell.ch);
  at_.column = column < kScreenColumns ? column + 1 : 0;
  return i + 1;
}

bool FrameRenderer::Suits(Cell cell, uint8_t pen) const {
  return Blank(cell) ? ((cell.attr ^ pen) & kBlankLook) == 0 : cell.attr == pen;
}

void FrameRenderer::Approach(const ScreenCells& cells, int column, int row, uint8_t pen,
                             std::string* out) {
  // Cells just before the target are already right on the terminal; writing
  // a few of them again, in the pen before or after the change, can cost
  // less than the motion that skips them (CR and a space, not CR and CUF;
  // a CUP without its column).
  size_t best = MotionCost(at_, {column, row});
  int best_from = column;
  bool old_pen = false;
  if (best == 0) {
    SetPen(pen, out);
    return;
  }
  size_t fill = 0;
  bool with_new = true, with_old = pen_known_;
  for (int from = column - 1; from >= std::max(1, column - kMostRewritten); --from) {
    const Cell cell = cells[static_cast<size_t>(CellIndex(from, row))];
    with_new = with_new && Suits(cell, pen);
    with_old = with_old && Suits(cell, pen_);
    if (!with_new && !with_old) break;
    fill += Glyph(cell.ch).size();
    const size_t cost = MotionCost(at_, {from, row}) + fill;
    if (cost < best) {
      best = cost;
      best_from = from;
      old_pen = with_old;
    }
  }
  MoveTo(best_from, row, out);
  if (!old_pen) SetPen(pen, out);
  for (int k = best_from; k < column; ++k)
    *out += Glyph(cells[static_cast<size_t>(CellIndex(k, row))].ch);
  at_.column = column;
  SetPen(pen, out);
}

std::string FrameRenderer::Render(const ScreenCells& cells, const CursorView& cursor) {
  std::string out;
  if (!valid_) {
    // A whole frame: about a glyph and a colour change a cell at most.
    out.reserve(4 * kScreenCells);
    pen_known_ = false;
    at_ = {};
  }
  // A cursor about to be hidden goes before the drawing, so it is not seen
  // travelling with it.
  if (!cursor.visible && (!valid_ || cursor_visible_)) {
    out += "\x1b[?25l";
    cursor_visible_ = false;
  }
  for (int i = NextToPaint(cells, 0); i >= 0; i = NextToPaint(cells, i))
    i = Blank(cells[static_cast<size_t>(i)]) ? PaintBlanks(cells, i, cursor, &out)
                                             : PaintCell(cells, i, &out);
  previous_ = cells;

  if (cursor.visible) {
    MoveTo(std::clamp(cursor.column, 1, kScreenColumns), std::clamp(cursor.row, 1, shown_rows_),
           &out);
    if (!valid_ || !cursor_visible_) {
      out += "\x1b[?25h";
      cursor_visible_ = true;
    }
  }
  valid_ = true;
  return out;
}
