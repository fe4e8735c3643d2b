// What the archive reader may use of the machine: the memory bound of one
// job, and in a session (many archives, one reader) the same bound and the
// same processor time for each archive from its request on, whatever the
// archives before it used or left behind.
#pragma once

#include <sys/resource.h>

#include <cstdint>

// The data size the kernel holds against RLIMIT_DATA (VmData in
// /proc/self/status), in bytes; false when it cannot be read.
bool DataSizeNow(rlim_t& bytes);

// The bound on this process's data for one job: enough for any real
// archive's dictionary, not enough for a crafted one to starve the machine.
// Built with a sanitizer, whose shadow memory counts as data, the bound is
// that much more than the process holds now. 0: no bound can be set (the
// kernel's figure cannot be read where it is needed).
rlim_t SearchMemoryBound();
// Bounds what this process may allocate from now on to SearchMemoryBound().
void LimitSearchMemory();

// A session's limits. Start() at the session's start; Begin() as each
// archive's request arrives gives that archive the room and the processor
// time a reader started for it alone would have; Spent() after its answer
// says whether what the reader still holds would cut the next archive's
// room, when the reader is to end and the next archive get a new one.
class SessionLimits {
 public:
  // How much a reader may hold after an archive and still go on: the room
  // of each archive never differs by more, even from a reader that is made
  // to raise its own bound.
  static constexpr rlim_t kMostKept = 64u << 20;

  void Start();
  void Begin(long long max_milliseconds);
  bool Spent();

 private:
  rlim_t start_data_ = 0;  // what the reader held at the session's start
  rlim_t last_data_ = 0;   // what it held when last looked at
  rlim_t bound_ = 0;       // SearchMemoryBound() then; 0: none
};
