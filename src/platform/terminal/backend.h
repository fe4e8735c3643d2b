// The display-and-keyboard seam: the terminal backend draws the text buffer
// on a real terminal and decodes its keys; the headless backend plays a key
// script and keeps frames in memory for the tests.
#pragma once

#include <cstdint>

#include "platform/terminal/text_screen.h"

// A key as the PC keyboard delivers it: a character, or 0 and a scan code.
struct PcKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// Shift-state bits as the BIOS numbers them.
namespace shift_bit {
constexpr uint8_t kRightShift = 0x01;
constexpr uint8_t kLeftShift = 0x02;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x08;
constexpr uint8_t kNumLock = 0x20;
constexpr uint8_t kCapsLock = 0x40;
}  // namespace shift_bit

// A place on the 80x25 screen, from (1,1).
struct ScreenPoint {
  int column = 0, row = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct CursorView {
  int column = 1, row = 1;  // screen position
  bool visible = true;
  friend bool operator==(const CursorView&, const CursorView&) = default;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the buffer; a backend may send only what changed since the last frame.
  virtual void Present(const ScreenCells& cells, const CursorView& cursor) = 0;
  // Waits until a key is queued or timeout_ms pass (-1: no limit, 0: no
  // wait). True when a key is queued.
  virtual bool WaitForKey(int timeout_ms) = 0;
  // Takes the next queued key; false when none is queued. A click of the
  // mouse is the key {0, scan::kClick}; LastClick then says where it was.
  virtual bool TakeKey(PcKey* key) = 0;
  virtual ScreenPoint LastClick() const { return {}; }
  // The BIOS shift-state byte (shift_bit above).
  virtual uint8_t ShiftState() = 0;
  virtual void Bell() = 0;
  // Gives the terminal back as it was found; the last frame stays visible.
  // Safe to call more than once.
  virtual void Shutdown() = 0;
  // True when frames go to a real terminal (a report printed after Shutdown
  // then appears below the last frame).
  virtual bool OnTerminal() const { return false; }
};

// The backend in use; none is installed until the program or a test sets one.
void SetBackend(Backend* backend);
Backend* ActiveBackend();
