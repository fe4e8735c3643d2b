/*
 * Reads the journal's settings from the environment afresh at each call, with defaults for what is
 * not set.
 */
#include "journal/journal_place.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "journal/journal_text.h"

bool JournalOn() {
  const char* value = std::getenv("ORVANTO_JOURNAL");
  return value == nullptr || std::string_view(value) != "0";
}

int JournalKeepDays() {
  constexpr int kDefaultDays = 30;
  const char* value = std::getenv("ORVANTO_KEEP_DAYS");
  int64_t days = 0;
  // Zero days is accepted; an unset, malformed or out-of-range value gives 30.
  if (value == nullptr || !ParseInt(value, days) || days < 0 || days > 100000) return kDefaultDays;
  return static_cast<int>(days);
}
