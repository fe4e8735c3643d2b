#include "platform/terminal/headless_backend.h"

#include "platform/clock.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/pc_keys.h"

void HeadlessBackend::AddKey(PcKey key) { steps_.push_back({true, key, {}, 0, nullptr}); }

void HeadlessBackend::AddClick(int column, int row) {
  steps_.push_back({true, PcKey{0, scan::kClick}, {column, row}, 0, nullptr});
}

void HeadlessBackend::AddTerminalBytes(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.Expire();
  DecodedKey k;
  while (decoder.Next(&k)) steps_.push_back({true, k.key, {k.column, k.row}, 0, nullptr});
}

void HeadlessBackend::AddCheck(std::function<void()> check) {
  steps_.push_back({false, {}, {}, 0, std::move(check)});
}

void HeadlessBackend::RunChecks() {
  while (!steps_.empty() && steps_.front().check) {
    std::function<void()> check = std::move(steps_.front().check);
    steps_.pop_front();
    check();
  }
}

void HeadlessBackend::AddText(const std::string& chars) {
  for (char c : chars) AddChar(static_cast<uint8_t>(c));
}

void HeadlessBackend::AddClockStep(int milliseconds) {
  steps_.push_back({false, {}, {}, milliseconds, nullptr});
}

void HeadlessBackend::Present(const ScreenCells& cells, const CursorView& cursor) {
  last_frame_ = cells;
  last_cursor_ = cursor;
  ++presents_;
  if (watch_) watch_(cells);
}

bool HeadlessBackend::WaitForKey(int timeout_ms) {
  if (!steps_.empty() && steps_.front().is_key) return true;
  if (timeout_ms == 0) return false;
  // Checks run only where the program really waits, so they see the
  // screen after its status display has been painted.
  RunChecks();
  if (!steps_.empty() && steps_.front().is_key) return true;
  if (steps_.empty()) throw KeyScriptEnded();
  AdvanceFixedClock(steps_.front().milliseconds);
  steps_.pop_front();
  return !steps_.empty() && steps_.front().is_key;
}

bool HeadlessBackend::TakeKey(PcKey* key) {
  RunChecks();
  if (steps_.empty() || !steps_.front().is_key) return false;
  *key = steps_.front().key;
  last_click_ = steps_.front().click;
  steps_.pop_front();
  return true;
}
