#include "support/journal_state.h"

#include <unistd.h>

#include <cstdlib>

#include "journal/journal_file.h"

void StartWithoutJournal() {
  unlink(kJournalName);
  ForgetJournalState();
}

JournalOff::JournalOff() {
  if (const char* value = std::getenv("ORVANTO_JOURNAL")) before_ = value;
  setenv("ORVANTO_JOURNAL", "0", 1);
}

JournalOff::~JournalOff() {
  if (before_)
    setenv("ORVANTO_JOURNAL", before_->c_str(), 1);
  else
    unsetenv("ORVANTO_JOURNAL");
}
