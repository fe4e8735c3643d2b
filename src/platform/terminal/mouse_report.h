// The mouse as xterm reports it in its SGR form (mode 1006 over the button
// events of mode 1000): ESC [ < button ; column ; row, then M for a press or
// m for a release. Pure: the key decoder hands it the bytes after "ESC [ <"
// and learns how many belong to the report and what, if anything, it means
// to the screens: a plain press of the left button on the 80x25 screen, or
// the wheel. Everything else a report can say is dropped. The key decoder's
// handling of the reports (KeyDecoder::DecodeMouse) is defined beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class MouseAction : uint8_t { kNone, kClick, kWheelUp, kWheelDown };

struct MouseEvent {
  MouseAction action = MouseAction::kNone;
  int column = 0, row = 0;  // screen position, from 1
};

enum class ReportScan : uint8_t {
  kIncomplete,  // every byte so far can belong to a report; more must come
  kComplete,    // a whole report, ending in M or m
  kBroken,      // a byte that no report holds, or a report too long
};

// Scans the bytes after "ESC [ <". For kComplete, *length is the report's
// bytes and *event what it means; for kBroken, *length is the bytes that
// went before the offending one (which is not part of the report).
ReportScan ScanSgrMouseReport(std::string_view bytes, std::size_t* length, MouseEvent* event);

// What button code, final byte and position mean to the screens.
MouseEvent MouseEventOf(long button, bool press, long column, long row);

// The bytes after "ESC [ M" in the legacy X10 form (button, column and row
// as single bytes), which a terminal without SGR sends. Taken and dropped.
constexpr std::size_t kX10ReportBytes = 3;

// How long the rest of a report that has begun is waited for before what
// came of it is dropped; the rest is then still taken as the report's.
constexpr int kMouseReportWaitMs = 500;

// The tail of a report whose start was dropped: the bytes that may still
// belong to it (digits and ';'), ending with M or m.
bool ReportTailByte(uint8_t b);
