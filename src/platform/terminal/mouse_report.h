// The mouse as xterm reports it in its SGR form (mode 1006 over the button
// events of mode 1000): ESC [ < button ; column ; row, then M for a press or
// m for a release. Pure: the key decoder hands it the bytes after "ESC [ <"
// and learns how many belong to the report and what, if anything, it means
// to the screens: a plain press of the left button on the 80x25 screen, or
// the wheel. Everything else a report can say is dropped. The key decoder
// takes each step over a report from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal/backend.h"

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

// True when the buffered bytes begin a report ("ESC [ <", ESC doubled for
// Alt): its rest is waited for kMouseReportWaitMs, not the escape delay.
bool ReportBegun(std::string_view buffered);

// The decoder's step over a report, given the bytes after "ESC [" (which
// begin with '<', or 'M' for X10). final: no more bytes came in time.
struct ReportStep {
  bool need_more = false;  // wait for more bytes; nothing is taken yet
  std::size_t taken = 0;   // bytes of the report
  // The report was cut by the wait running out: the bytes of it that come
  // late are still its own (see TakeReportTail).
  bool late_tail = false;
  MouseEvent event;
};
ReportStep StepOverReport(std::string_view after_csi, bool final);

// How many late bytes of a cut report are taken at most.
constexpr int kReportTailBytes = 24;
// For each byte after a cut report while *tail_left > 0: true when it is
// one of the report's (digits and ';', then M or m), which ends the tail;
// any other byte ends it too and is decoded as it stands.
bool TakeReportTail(uint8_t b, int* tail_left);

// The key a report's event is queued as: scan::kClick (with its place kept
// beside it), Up or Down for the wheel.
PcKey KeyOfMouseEvent(const MouseEvent& event);
