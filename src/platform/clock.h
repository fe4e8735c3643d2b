// The system clock, settable for tests: a fixed reading that only moves
// when a test (or the headless key script) advances it.
#pragma once

#include <cstdint>

struct ClockReading {
  int year = 1996, month = 1, day = 1;  // month 1-12, day 1-31
  int day_of_week = 1;                  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

ClockReading Now();
// A count of milliseconds that only goes forward, for measuring how long
// something takes (never a time of day); the fixed clock's when it is set.
int64_t ElapsedMilliseconds();
// Milliseconds until the hundredths next cross 0 or 50 (the colon's change).
int MillisecondsToNextHalfSecond();

// Fixes the clock at a reading (the day of the week is computed).
void SetFixedClock(int year, int month, int day, int hour, int minute, int second,
                   int hundredths = 0);
void AdvanceFixedClock(int milliseconds);
void UseSystemClock();
bool ClockIsFixed();
