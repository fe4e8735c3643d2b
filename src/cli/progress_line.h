// The command line's one progress line: a line on standard error that
// tells how far a long command has come, redrawn in place, shown only when
// standard error is a terminal and erased when the work is done.
#pragma once

#include <cstdint>
#include <string>

#include "platform/work_progress.h"

// As the area batch's progress it shows "area 3 of 40".
class ProgressLine final : public WorkProgress {
 public:
  ProgressLine();
  ~ProgressLine();
  // Shows "orvanto: " and the text (which must hold no control bytes).
  void Show(const std::string& text);
  // Erases it, before a line is printed to standard error.
  void Clear();
  void Advanced(uint64_t done, uint64_t total) override;
  // Whether the line is drawn at all (standard error is a terminal).
  bool shown() const { return shown_; }

 private:
  bool shown_, drawn_ = false;
};
