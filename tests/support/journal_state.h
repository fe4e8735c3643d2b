// The journal as a test needs it: gone before each run of one that counts
// the file operations of a run (so that every run takes the same steps, as
// a board's first run does), or off while one lives.
#pragma once

#include <optional>
#include <string>

// Removes the journal of the board in the current directory and what
// this process knows of it.
void StartWithoutJournal();

// ORVANTO_JOURNAL=0 while it lives; as it was before afterwards.
class JournalOff {
 public:
  JournalOff();
  ~JournalOff();
  JournalOff(const JournalOff&) = delete;
  JournalOff& operator=(const JournalOff&) = delete;

 private:
  std::optional<std::string> before_;
};
