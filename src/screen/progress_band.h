// The progress of long work in the title band (row 4), which that work
// leaves clear: "Copying TELIX351.ZIP  42%" or "Deleting 1,200 of 10,000",
// centred in the band's colours. Nothing shows for the first half second,
// so fast work shows nothing new; then the band changes at most ten times
// a second, each change sent to the terminal at once (the keys typed
// meanwhile stay queued, to act after the work in their order). When the
// work ends the band gets back what it held before. A wait for another
// ORVANTO shows at once.
#pragma once

#include <cstdint>

#include "platform/text.h"
#include "platform/work_progress.h"
#include "screen/primitives.h"

class ProgressBand final : public WorkProgress {
 public:
  // How the figure reads after the label.
  enum class Figure : uint8_t {
    kPercent,  // "label  42%"
    kCount,    // "label 1,200 of 10,000"
  };
  static constexpr int kQuietMs = 500;
  static constexpr int kRefreshMs = 100;

  ProgressBand(const Text& label, Figure figure);
  ~ProgressBand() override { End(); }
  ProgressBand(const ProgressBand&) = delete;
  ProgressBand& operator=(const ProgressBand&) = delete;

  void Advanced(uint64_t done, uint64_t total) override;
  void WaitingForAnotherProgram() override;
  // Puts the band back as it was before the first change (and shows it);
  // done by the destructor when not called.
  void End();

 private:
  void Show(const Text& text);

  Text label_;
  Figure figure_;
  int64_t started_ms_;
  bool shown_ = false;
  ScreenSave under_;
};

// The text the band shows for done of total.
Text ProgressText(const Text& label, ProgressBand::Figure figure, uint64_t done, uint64_t total);
