// An archive reader that stands in for the build's while it lives: a shell
// script that counts its starts and, on its first start only, may do
// something else first (hang, crash, answer out of form); then, and on every
// later start, it becomes the build's reader with the same arguments and
// descriptors, so a session it serves is a real one.
//
//   CountingReader reader("kill -SEGV $$");   // the first start crashes
//   ... ReadArchiveDescription(...) ...
//   EXPECT_EQ(reader.Starts(), 2);
#pragma once

#include <string>

class CountingReader {
 public:
  explicit CountingReader(const std::string& first_start = "");
  ~CountingReader();
  CountingReader(const CountingReader&) = delete;
  CountingReader& operator=(const CountingReader&) = delete;

  // How many times the reader has been started so far.
  int Starts() const;

 private:
  std::string dir_;
};
