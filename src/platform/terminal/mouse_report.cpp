#include "platform/terminal/mouse_report.h"

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/pc_keys.h"
#include "platform/terminal/text_screen.h"

namespace {

// Button code bits: the low two bits name the button, then Shift, Meta and
// Ctrl, motion (a drag), the wheel, and the extra buttons 8-11.
constexpr long kButtonBits = 3;
constexpr long kModifierBits = 4 | 8 | 16;
constexpr long kMotionBit = 32;
constexpr long kWheelBit = 64;
constexpr long kExtraButtonBit = 128;

// A report is "b;x;y" and its final byte: no real one comes near this.
constexpr std::size_t kMaxReportBytes = 24;

bool OnScreen(long column, long row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

}  // namespace

MouseEvent MouseEventOf(long button, bool press, long column, long row) {
  MouseEvent none;
  if (!press || !OnScreen(column, row)) return none;
  if (button & (kMotionBit | kExtraButtonBit)) return none;
  MouseAction action = MouseAction::kNone;
  if (button & kWheelBit) {
    // The wheel turned with a modifier still turns.
    switch (button & kButtonBits) {
      case 0:
        action = MouseAction::kWheelUp;
        break;
      case 1:
        action = MouseAction::kWheelDown;
        break;
      default:
        return none;  // the wheel tilted sideways
    }
  } else {
    // Only the left button, alone: Shift with a click is the terminal's own
    // selection, should it be reported at all.
    if ((button & kButtonBits) != 0 || (button & kModifierBits) != 0) return none;
    action = MouseAction::kClick;
  }
  return MouseEvent{action, static_cast<int>(column), static_cast<int>(row)};
}

ReportScan ScanSgrMouseReport(std::string_view bytes, std::size_t* length, MouseEvent* event) {
  long values[3] = {-1, -1, -1};
  std::size_t field = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i >= kMaxReportBytes) {
      *length = i;
      return ReportScan::kBroken;
    }
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      long& v = values[field];
      v = (v < 0 ? 0 : v) * 10 + (c - '0');
      if (v > 100000) v = 100000;
    } else if (c == ';' && field < 2) {
      ++field;
    } else if ((c == 'M' || c == 'm') && field == 2) {
      *length = i + 1;
      *event = MouseEventOf(values[0], c == 'M', values[1], values[2]);
      return ReportScan::kComplete;
    } else {
      *length = i;
      return ReportScan::kBroken;
    }
  }
  return ReportScan::kIncomplete;
}

bool ReportTailByte(uint8_t b) { return (b >= '0' && b <= '9') || b == ';' || b == 'M' || b == 'm'; }

// The key decoder's side of the reports: a click becomes scan::kClick with
// its position, the wheel Up and Down, the rest nothing.

int KeyDecoder::EscapeWaitMs() const {
  if (!Pending()) return -1;
  const bool report = buffer_.starts_with("\x1b[<") || buffer_.starts_with("\x1b\x1b[<");
  return report ? kMouseReportWaitMs : escape_delay_ms_;
}

KeyDecoder::Step KeyDecoder::DecodeMouse(std::size_t start, bool final) {
  const std::size_t body = start + 3;
  std::size_t length = 0;
  MouseEvent event;
  switch (ScanSgrMouseReport(std::string_view(buffer_).substr(body), &length, &event)) {
    case ReportScan::kIncomplete:
      if (!final) return Step::kNeedMore;
      // Late bytes of this report must not type characters when they come.
      report_tail_ = 24;
      Consume(buffer_.size());
      return Step::kDone;
    case ReportScan::kBroken:
      Consume(body + length);
      return Step::kDone;
    case ReportScan::kComplete:
      break;
  }
  Consume(body + length);
  if (event.action == MouseAction::kWheelUp || event.action == MouseAction::kWheelDown) {
    Emit(PcKey{0, event.action == MouseAction::kWheelUp ? scan::kUp : scan::kDown}, 0);
  } else if (event.action == MouseAction::kClick) {
    Emit(PcKey{0, scan::kClick}, 0);
    keys_.back().column = event.column;
    keys_.back().row = event.row;
  }
  return Step::kDone;
}

KeyDecoder::Step KeyDecoder::DecodeX10Report(std::size_t start, bool final) {
  const std::size_t end = start + 3 + kX10ReportBytes;
  if (buffer_.size() < end && !final) return Step::kNeedMore;
  Consume(buffer_.size() < end ? buffer_.size() : end);
  return Step::kDone;
}
