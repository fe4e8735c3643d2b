#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>

ProgressLine::ProgressLine() : shown_(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(const std::string& text) {
  if (!shown_) return;
  // Cut to a terminal line, so that redrawing never scrolls.
  std::fprintf(stderr, "\r\x1b[Korvanto: %.70s", text.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!shown_ || !drawn_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

void ProgressLine::Advanced(uint64_t done, uint64_t total) {
  if (done < total) Show("area " + std::to_string(done + 1) + " of " + std::to_string(total));
}
