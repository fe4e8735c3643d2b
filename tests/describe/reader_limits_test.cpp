#include "describe/reader_limits.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "support/in_child.h"

namespace {

constexpr rlim_t kMiB = 1024 * 1024;

// Whether this process may map that much more memory now.
bool Mapped(rlim_t bytes) {
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return false;
  munmap(at, bytes);
  return true;
}

// Memory an archive left behind.
bool Kept(rlim_t bytes) {
  return mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
}

}  // namespace

// Each archive of a session has the room a reader started for it alone
// would have, neither less for what the archives before it kept nor more;
// a reader that keeps more than it may is done.
TEST(SessionLimits, EachArchiveHasTheRoomOfAReaderOfItsOwn) {
  EXPECT_EQ(InChild([] {
              rlim_t start = 0;
              if (!DataSizeNow(start)) _exit(10);
              const rlim_t room = SearchMemoryBound() - start;
              SessionLimits limits;
              limits.Start();
              limits.Begin(1000);
              if (!Mapped(room - 32 * kMiB)) _exit(1);
              if (Mapped(room + 32 * kMiB)) _exit(2);
              if (!Kept(48 * kMiB) || limits.Spent()) _exit(3);
              limits.Begin(1000);
              if (!Mapped(room - 32 * kMiB)) _exit(4);
              if (Mapped(room + 32 * kMiB)) _exit(5);
              if (!Kept(48 * kMiB)) _exit(6);
              if (!limits.Spent()) _exit(7);
            }),
            0);
}

// The processor time of each archive counts from its request.
TEST(SessionLimits, EachArchiveHasItsOwnProcessorTime) {
  EXPECT_EQ(InChild([] {
              SessionLimits limits;
              limits.Start();
              limits.Begin(5000);
              struct rlimit cpu;
              struct rusage used;
              if (getrlimit(RLIMIT_CPU, &cpu) != 0 || getrusage(RUSAGE_SELF, &used) != 0) _exit(10);
              const rlim_t so_far = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec);
              if (cpu.rlim_cur < so_far + 5 || cpu.rlim_cur > so_far + 8) _exit(1);
              limits.Begin(1000);
              if (getrlimit(RLIMIT_CPU, &cpu) != 0) _exit(10);
              if (cpu.rlim_cur < so_far + 1 || cpu.rlim_cur > so_far + 4) _exit(2);
            }),
            0);
}
