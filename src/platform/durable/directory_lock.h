// The advisory lock ORVANTO takes on a directory before it rewrites a file
// in it or clears stale temporary files from it, so that no two ORVANTO
// processes ever rewrite one listing at the same time, and none removes
// another's temporary files. The host does not take it; what it appends
// meanwhile is carried over by the rewrite itself.
//
// Within one process the lock is shared: a second DirectoryLock on a
// directory this process already holds counts as held too (a batch rewrites
// several listings of one directory at once).
#pragma once

#include <sys/types.h>

#include <string>

class WorkProgress;

class DirectoryLock {
 public:
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  ~DirectoryLock() { Release(); }

  // Takes the lock on the host directory, waiting up to wait_ms for another
  // process to let go. False when it stays taken (errno EWOULDBLOCK) or the
  // directory cannot be opened (errno says why). A progress is told once
  // when the wait begins.
  bool Acquire(const std::string& host_directory, int wait_ms, WorkProgress* progress = nullptr);
  void Release();
  bool held() const { return held_; }
  // The open directory the lock is held on (shared with the process's other
  // holders; not to be closed), or -1 when not held.
  int fd() const { return held_ ? fd_ : -1; }

 private:
  bool held_ = false;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// How long a rewrite waits for another ORVANTO to let go of a directory:
// ORVANTO_LOCK_WAIT_MS, 5 seconds when unset.
int LockWaitMs();
