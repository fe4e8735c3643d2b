// A line on standard error that tells how far a long command has come,
// redrawn in place, shown only when standard error is a terminal and
// erased when the work is done.
#pragma once

#include <string>

class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine();
  // Shows "orvanto: " and the text (which must hold no control bytes).
  void Show(const std::string& text);
  // Erases it, before a line is printed to standard error.
  void Clear();

 private:
  bool shown_, drawn_ = false;
};
