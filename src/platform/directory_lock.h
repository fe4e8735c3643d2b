// The advisory lock two ORVANTO processes take on a listing's directory
// before either rewrites a listing in it, so that no two rewrites of one
// listing ever overlap. The host does not take it; what it appends
// meanwhile is carried over by the rewrite itself.
#pragma once

#include <string>

class DirectoryLock {
 public:
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() { Release(); }

  // Takes the lock on the host directory, waiting up to wait_ms for another
  // holder to let go. False when it stays taken or the directory cannot be
  // opened (errno tells which: EWOULDBLOCK for taken).
  bool Acquire(const std::string& host_directory, int wait_ms);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
