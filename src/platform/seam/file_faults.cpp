#include "platform/seam/file_faults.h"

#include <time.h>

#include <cerrno>

#include "platform/clock.h"

namespace {

long g_count = 0;
long g_fail_at = 0;
int g_fail_errno = 0;
void (*g_hook)() = nullptr;
FileOp g_last = FileOp::kOpen;
std::vector<FileOp>* g_trace = nullptr;
bool g_fail_every = false;
FileOp g_fail_every_op = FileOp::kOpen;
int g_fail_every_errno = 0;
FileOp g_slow_op = FileOp::kOpen;
int g_slow_ms = 0;
void (*g_hook_every)() = nullptr;
FileOp g_hook_every_op = FileOp::kOpen;

void TakeLonger(FileOp op) {
  if (g_slow_ms <= 0 || op != g_slow_op) return;
  if (ClockIsFixed()) {
    AdvanceFixedClock(g_slow_ms);
    return;
  }
  struct timespec pause = {g_slow_ms / 1000, (g_slow_ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace

bool FaultedHere(FileOp op) {
  ++g_count;
  g_last = op;
  TakeLonger(op);
  if (g_trace) g_trace->push_back(op);
  if (g_hook_every && op == g_hook_every_op) g_hook_every();
  if (g_fail_every && op == g_fail_every_op) {
    errno = g_fail_every_errno;
    return true;
  }
  if (g_fail_at == 0 || g_count != g_fail_at) return false;
  if (g_hook) {
    g_hook();
    return false;
  }
  errno = g_fail_errno;
  return true;
}

namespace file_faults {

void FailNth(long n, Errno err) {
  g_count = 0;
  g_fail_at = n;
  g_fail_errno = err.value;
  g_hook = nullptr;
}

void FailEvery(FileOp op, Errno err) {
  g_fail_every = true;
  g_fail_every_op = op;
  g_fail_every_errno = err.value;
}

void SlowEvery(FileOp op, int ms) {
  g_slow_op = op;
  g_slow_ms = ms;
}

void HookNth(long n, void (*hook)()) {
  g_count = 0;
  g_fail_at = n;
  g_hook = hook;
}

void HookEvery(FileOp op, void (*hook)()) {
  g_hook_every_op = op;
  g_hook_every = hook;
}

void Trace(std::vector<FileOp>* trace) { g_trace = trace; }

long Count() { return g_count; }
FileOp LastOp() { return g_last; }

void Reset() {
  g_count = 0;
  g_fail_at = 0;
  g_fail_errno = 0;
  g_hook = nullptr;
  g_trace = nullptr;
  g_fail_every = false;
  g_slow_ms = 0;
  g_hook_every = nullptr;
}

}  // namespace file_faults
