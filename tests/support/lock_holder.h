// Another process holding a directory's ORVANTO lock, for as long as the
// holder object lives.
#pragma once

#include <sys/types.h>

#include <string>

class LockHolder {
 public:
  // Returns once the child holds the lock on the host directory.
  explicit LockHolder(const std::string& host_directory);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};
