#include "platform/work_progress.h"

void ReportProgress(WorkProgress* progress, uint64_t done, uint64_t total) {
  if (progress) progress->Advanced(done, total);
}

void ReportWaiting(WorkProgress* progress) {
  if (progress) progress->WaitingForAnotherProgram();
}
