// Day numbers of the proleptic Gregorian calendar, shared by the clock and
// the listing's date key: consecutive dates differ by exactly one.
#pragma once

#include <cstdint>

// Days from 1970-01-01 to the date (negative before it); month 1-12.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
