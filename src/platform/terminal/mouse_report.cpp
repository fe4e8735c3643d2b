#include "platform/terminal/mouse_report.h"

#include <algorithm>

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

bool TakeReportTail(uint8_t b, int* tail_left) {
  const bool digit_or_separator = (b >= '0' && b <= '9') || b == ';';
  const bool final_byte = b == 'M' || b == 'm';
  *tail_left = digit_or_separator ? *tail_left - 1 : 0;
  return digit_or_separator || final_byte;
}

bool ReportBegun(std::string_view buffered) {
  return buffered.starts_with("\x1b[<") || buffered.starts_with("\x1b\x1b[<");
}

ReportStep StepOverReport(std::string_view after_csi, bool final) {
  ReportStep step;
  if (!after_csi.empty() && after_csi[0] == 'M') {
    // The X10 form: its three bytes are taken and dropped.
    step.taken = std::min(after_csi.size(), 1 + kX10ReportBytes);
    step.need_more = step.taken < 1 + kX10ReportBytes && !final;
    return step;
  }
  std::size_t length = 0;
  switch (ScanSgrMouseReport(after_csi.substr(1), &length, &step.event)) {
    case ReportScan::kIncomplete:
      step.need_more = !final;
      step.taken = after_csi.size();
      step.late_tail = final;
      return step;
    case ReportScan::kBroken:
    case ReportScan::kComplete:
      step.taken = 1 + length;
      return step;
  }
  return step;
}

PcKey KeyOfMouseEvent(const MouseEvent& event) {
  switch (event.action) {
    case MouseAction::kWheelUp:
      return PcKey{0, scan::kUp};
    case MouseAction::kWheelDown:
      return PcKey{0, scan::kDown};
    case MouseAction::kClick:
      return PcKey{0, scan::kClick};
    case MouseAction::kNone:
      break;
  }
  return PcKey{};
}
