// Hidden temporary files as writers leave them: one a killed writer left
// (a plain file, its lock free) and one a live writer holds (under its
// flock for as long as the object lives), for the tests of the sweeps.
#pragma once

#include <string>

// A temporary file of kind in dir (ending in '/') as a killed writer of
// process pid leaves it; its path.
std::string LeaveStaleTemp(const std::string& dir, const std::string& kind, int pid = 999999);

class LiveTemp {
 public:
  // Creates ".orvanto-<kind>-<pid>-1" in dir and holds its lock.
  LiveTemp(const std::string& dir, const std::string& kind, int pid = 999998);
  ~LiveTemp();
  LiveTemp(const LiveTemp&) = delete;
  LiveTemp& operator=(const LiveTemp&) = delete;
  const std::string& path() const { return path_; }
  bool held() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
};
