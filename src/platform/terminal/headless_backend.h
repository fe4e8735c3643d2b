// The headless backend: keys come from a script, frames stay in memory and
// beeps are counted. Tests run whole screens on it and compare cells.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/backend.h"

// Thrown when a screen waits for a key after the script has run out, so that
// a test can never hang; the test harness catches it.
struct KeyScriptEnded : std::runtime_error {
  KeyScriptEnded() : std::runtime_error("key script ended") {}
};

class HeadlessBackend : public Backend {
 public:
  // Script steps. A key with ch 0 is an extended key.
  void AddKey(PcKey key);
  void AddChar(uint8_t ch) { AddKey({ch, 0}); }
  void AddText(const std::string& chars);  // each byte as an ordinary key
  void AddExtended(uint8_t scan) { AddKey({0, scan}); }
  // A press of the left mouse button at a screen position.
  void AddClick(int column, int row);
  // What the terminal would send (a mouse report, say), decoded as the
  // terminal backend decodes it: each key it gives, clicks with their place.
  void AddTerminalBytes(std::string_view bytes);
  // The next wait that finds no key advances the fixed clock by ms instead.
  void AddClockStep(int milliseconds);
  // Runs check when the program next waits for a key at this point of the
  // script, so a test can look at the screen between two keys.
  void AddCheck(std::function<void()> check);
  void SetShiftState(uint8_t state) { shift_ = state; }
  // Runs watch on every frame presented from now on (null stops it), so a
  // test can see what reached the terminal while work ran.
  void WatchPresents(std::function<void(const ScreenCells&)> watch) { watch_ = std::move(watch); }

  void Present(const ScreenCells& cells, const CursorView& cursor) override;
  bool WaitForKey(int timeout_ms) override;
  bool TakeKey(PcKey* key) override;
  ScreenPoint LastClick() const override { return last_click_; }
  uint8_t ShiftState() override { return shift_; }
  void Bell() override { ++beeps_; }
  void Shutdown() override { ++shutdowns_; }

  int beeps() const { return beeps_; }
  int presents() const { return presents_; }
  int shutdowns() const { return shutdowns_; }
  bool script_done() const { return steps_.empty(); }
  const ScreenCells& last_frame() const { return last_frame_; }
  const CursorView& last_cursor() const { return last_cursor_; }

 private:
  struct Step {
    bool is_key;
    PcKey key;
    ScreenPoint click;
    int milliseconds;
    std::function<void()> check;
  };
  void RunChecks();
  std::deque<Step> steps_;
  uint8_t shift_ = 0;
  int beeps_ = 0, presents_ = 0, shutdowns_ = 0;
  ScreenCells last_frame_{};
  CursorView last_cursor_;
  ScreenPoint last_click_;
  std::function<void(const ScreenCells&)> watch_;
};
