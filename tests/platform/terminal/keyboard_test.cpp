// What a "repaint until a key is waiting" loop asks of the backend: while
// idle, one frame and one wait for each change of the clock; a key typed
// ends the wait it falls in.
#include "platform/terminal/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/terminal/console.h"

namespace {

// A backend that writes down each call, lets the fixed clock run through
// each wait, and has a key arrive once the clock reaches key_at_ms.
class RecordingBackend : public Backend {
 public:
  void Present(const ScreenCells&, const CursorView&) override { calls.push_back("present"); }
  bool WaitForKey(int timeout_ms) override {
    calls.push_back("wait " + std::to_string(timeout_ms));
    if (queued) return true;
    if (timeout_ms < 0) timeout_ms = static_cast<int>(key_at_ms - elapsed);
    const int64_t until = std::min<int64_t>(elapsed + timeout_ms, key_at_ms);
    AdvanceFixedClock(static_cast<int>(until - elapsed));
    elapsed = until;
    queued = elapsed >= key_at_ms;
    return queued;
  }
  bool TakeKey(PcKey* key) override {
    if (!queued) return false;
    queued = false;
    key_at_ms = 1 << 30;
    *key = PcKey{'k', 0};
    return true;
  }
  uint8_t ShiftState() override { return 0; }
  void Bell() override {}
  void Shutdown() override {}

  std::vector<std::string> calls;
  int64_t elapsed = 0;
  int64_t key_at_ms = 1 << 30;
  bool queued = false;
};

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    SetFixedClock(1996, 7, 3, 12, 0, 0, 0);
    SetBackend(&backend);
  }
  void TearDown() override {
    SetBackend(nullptr);
    UseSystemClock();
  }
  // The selectors' loop: the status painted, then a look at the keyboard,
  // until a key is waiting; how many looks it took.
  int LooksUntilAKey() {
    int looks = 0;
    do ++looks;
    while (!KeyPressed());
    return looks;
  }

  RecordingBackend backend;
};

}  // namespace

TEST_F(Keyboard, IdleEachChangeOfTheClockIsOneFrameAndOneWait) {
  backend.key_at_ms = 1200;
  EXPECT_EQ(LooksUntilAKey(), 4);
  // The first look after a backend is installed (or a key read) neither
  // presents nor sleeps; every later one presents and sleeps until the
  // clock's next change, and the key ends the third of those waits.
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"wait 0", "present", "wait 500", "present",
                                                      "wait 500", "present", "wait 500"}));
  EXPECT_EQ(ReadKey(), 'k');
  backend.calls.clear();
  // A key already waiting is taken at the first look, and no frame is shown
  // before it.
  backend.queued = true;
  EXPECT_EQ(LooksUntilAKey(), 1);
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"wait 0"}));
}

// In the middle of a half second the wait lasts to its end only.
TEST_F(Keyboard, AWaitEndsAtTheClocksNextChange) {
  AdvanceFixedClock(130);
  backend.key_at_ms = 600;
  EXPECT_EQ(LooksUntilAKey(), 3);
  EXPECT_EQ(backend.calls,
            (std::vector<std::string>{"wait 0", "present", "wait 370", "present", "wait 500"}));
}
