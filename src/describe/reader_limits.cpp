#include "describe/reader_limits.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sanitizer.h"

namespace {

constexpr rlim_t kSearchMemory = 768u << 20;

// What a job may run on the processor past its own time limit: the kernel
// counts in whole seconds.
constexpr rlim_t kProcessorSlack = 2;

}  // namespace

// The kernel's own account, not a file of the program: read without the
// fault seam.
bool DataSizeNow(rlim_t& bytes) {
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  std::size_t used = 0;
  ssize_t n;
  while (used < sizeof text - 1 && (n = read(fd, text + used, sizeof text - 1 - used)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  text[used] = '\0';
  const char* field = std::strstr(text, "\nVmData:");
  if (!field) return false;
  char* end = nullptr;
  unsigned long long kib = std::strtoull(field + 8, &end, 10);
  if (end == field + 8) return false;
  bytes = static_cast<rlim_t>(kib) * 1024;
  return true;
}

rlim_t SearchMemoryBound() {
  if (!kBuiltWithSanitizer) return kSearchMemory;
  rlim_t held = 0;
  // No bound rather than one that fails every mapping.
  return DataSizeNow(held) ? kSearchMemory + held : 0;
}

void LimitSearchMemory() {
  const rlim_t most = SearchMemoryBound();
  if (most == 0) return;
  struct rlimit memory = {most, most};
  setrlimit(RLIMIT_DATA, &memory);
}

void SessionLimits::Start() {
  bound_ = SearchMemoryBound();
  if (bound_ == 0) return;
  if (!DataSizeNow(start_data_)) {
    // What it holds cannot be followed: the bound of a single job, fixed.
    LimitSearchMemory();
    bound_ = 0;
    return;
  }
  last_data_ = start_data_;
  struct rlimit memory = {bound_, bound_ + kMostKept};
  setrlimit(RLIMIT_DATA, &memory);
}

void SessionLimits::Begin(long long max_milliseconds) {
  // The processor time so far, and this archive's on top of it.
  struct rlimit cpu;
  struct rusage used;
  if (getrlimit(RLIMIT_CPU, &cpu) == 0 && getrusage(RUSAGE_SELF, &used) == 0) {
    const rlim_t seconds = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                           static_cast<rlim_t>(max_milliseconds / 1000) + kProcessorSlack;
    cpu.rlim_cur = cpu.rlim_max == RLIM_INFINITY ? seconds : std::min(seconds, cpu.rlim_max);
    setrlimit(RLIMIT_CPU, &cpu);
  }
  // The room of a reader started for this archive, above what the archives
  // before it left.
  if (bound_ == 0) return;
  const rlim_t kept = last_data_ > start_data_ ? last_data_ - start_data_ : 0;
  struct rlimit memory = {bound_ + std::min(kept, kMostKept), bound_ + kMostKept};
  setrlimit(RLIMIT_DATA, &memory);
}

bool SessionLimits::Spent() {
  if (bound_ == 0) return false;
  if (!DataSizeNow(last_data_)) return true;
  if (last_data_ <= start_data_ + kMostKept) return false;
  // Memory freed but kept by the allocator counts too: give it back first.
  malloc_trim(0);
  return !DataSizeNow(last_data_) || last_data_ > start_data_ + kMostKept;
}
