#include "platform/headless_backend.h"

#include "platform/clock.h"

void HeadlessBackend::AddKey(PcKey key) { steps_.push_back({true, key, 0}); }

void HeadlessBackend::AddText(const std::string& chars) {
  for (char c : chars) AddChar(static_cast<uint8_t>(c));
}

void HeadlessBackend::AddClockStep(int milliseconds) {
  steps_.push_back({false, {}, milliseconds});
}

void HeadlessBackend::Present(const ScreenCells& cells, const CursorView& cursor) {
  last_frame_ = cells;
  last_cursor_ = cursor;
  ++presents_;
}

bool HeadlessBackend::WaitForKey(int timeout_ms) {
  if (!steps_.empty() && steps_.front().is_key) return true;
  if (timeout_ms == 0) return false;
  if (steps_.empty()) throw KeyScriptEnded();
  AdvanceFixedClock(steps_.front().milliseconds);
  steps_.pop_front();
  return !steps_.empty() && steps_.front().is_key;
}

bool HeadlessBackend::TakeKey(PcKey* key) {
  if (steps_.empty() || !steps_.front().is_key) return false;
  *key = steps_.front().key;
  steps_.pop_front();
  return true;
}
