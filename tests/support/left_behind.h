// A process that a scanner (or any child) leaves behind in its group,
// waiting on a FIFO in dir: the shell words that start it, and whether it
// was still there to go on once the one who started it was done.
//
//   LeftBehind left(dir);
//   run "sh -c '" + left.Start("") + "; exit 0'"
//   EXPECT_FALSE(left.RanOn());
#pragma once

#include <string>

class LeftBehind {
 public:
  // Makes the FIFO in dir (removing what an earlier one left there).
  explicit LeftBehind(std::string dir);
  // Shell words that start the process in the background, with redirect
  // applied to it (">/dev/null 2>&1" lets go of the output; "" holds it),
  // and note its pid. With own_session, it leaves the group (setsid).
  std::string Start(const std::string& redirect, bool own_session = false) const;
  // Lets the process go on past its wait and waits for its end: true when
  // it went on, false when it had been ended before.
  bool RanOn() const;

 private:
  std::string dir_;
};
