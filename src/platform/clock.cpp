#include "platform/clock.h"

#include <sys/time.h>

#include <time.h>

#include <ctime>

#include "platform/calendar.h"

namespace {

bool g_fixed = false;
int64_t g_fixed_ms = 0;  // milliseconds since 1970-01-01 00:00 in local civil time

ClockReading FromMilliseconds(int64_t ms) {
  int64_t days = ms / 86400000, in_day = ms % 86400000;
  if (in_day < 0) in_day += 86400000, --days;
  // Civil date from days (inverse of DaysFromCivil).
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  ClockReading r;
  r.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  r.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  r.year = static_cast<int>(yoe + era * 400 + (r.month <= 2));
  r.day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  r.hour = static_cast<int>(in_day / 3600000);
  r.minute = static_cast<int>(in_day / 60000 % 60);
  r.second = static_cast<int>(in_day / 1000 % 60);
  r.hundredths = static_cast<int>(in_day / 10 % 100);
  return r;
}

int64_t SystemMilliseconds() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  // The local time of a second is worked out once: every wait of the
  // screens asks for the clock several times within the same second.
  static time_t known_second = -1;
  static int64_t known_local_ms = 0;
  if (tv.tv_sec != known_second) {
    tm local;
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &local);
    const int64_t days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    known_local_ms = days * 86400000 + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000LL;
    known_second = tv.tv_sec;
  }
  return known_local_ms + tv.tv_usec / 1000;
}

int64_t CurrentMilliseconds() { return g_fixed ? g_fixed_ms : SystemMilliseconds(); }

}  // namespace

ClockReading Now() { return FromMilliseconds(CurrentMilliseconds()); }

int64_t ElapsedMilliseconds() {
  if (g_fixed) return g_fixed_ms;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int MillisecondsToNextHalfSecond() {
  int64_t ms = CurrentMilliseconds();
  return static_cast<int>(500 - ms % 500);
}

void SetFixedClock(int year, int month, int day, int hour, int minute, int second,
                   int hundredths) {
  g_fixed = true;
  g_fixed_ms = DaysFromCivil(year, month, day) * 86400000 +
               (hour * 3600 + minute * 60 + second) * 1000LL + hundredths * 10;
}

void AdvanceFixedClock(int milliseconds) { g_fixed_ms += milliseconds; }
void UseSystemClock() { g_fixed = false; }
bool ClockIsFixed() { return g_fixed; }
