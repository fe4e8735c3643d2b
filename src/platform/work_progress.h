// How work that may take a while tells whoever shows it how far it has
// come. The work only reports; it never draws or decides when anything is
// shown (the screens' ProgressBand does). Null means nobody is looking.
#pragma once

#include <cstdint>

class WorkProgress {
 public:
  virtual ~WorkProgress() = default;
  // done of total units (bytes, entries, names) are behind the work.
  virtual void Advanced(uint64_t done, uint64_t total) = 0;
  // The work waits for another ORVANTO to let go of a directory.
  virtual void WaitingForAnotherProgram() {}
};

// Both are safe on a null progress.
void ReportProgress(WorkProgress* progress, uint64_t done, uint64_t total);
void ReportWaiting(WorkProgress* progress);
