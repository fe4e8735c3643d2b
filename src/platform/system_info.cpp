#include "platform/system_info.h"

#include <malloc.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>

namespace {

constexpr uint32_t kLargestShownFreeMemory = 9'999'999;

// Reads a run of decimal digits, stopping short of overflow.
int ReadNumber(const char*& p) {
  int value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    if (value < 100000) value = value * 10 + (*p - '0');
    ++p;
  }
  return value;
}

}  // namespace

void ParseOsRelease(const char* release, int* major, int* minor) {
  const char* p = release;
  *major = ReadNumber(p);
  *minor = 0;
  if (*p == '.') {
    ++p;
    *minor = ReadNumber(p);
  }
}

void OsVersion(int* major, int* minor) {
  utsname names;
  if (uname(&names) != 0) {
    *major = *minor = 0;
    return;
  }
  ParseOsRelease(names.release, major, minor);
}

namespace {
int64_t g_fixed_free_memory = -1;
}  // namespace

void FixFreeMemoryFigure(int64_t bytes) { g_fixed_free_memory = bytes; }

uint32_t FreeMemoryBytes() {
  if (g_fixed_free_memory >= 0)
    return static_cast<uint32_t>(std::min<int64_t>(g_fixed_free_memory, kLargestShownFreeMemory));
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const std::size_t free_bytes = mallinfo2().fordblks;
#else
  const std::size_t free_bytes = static_cast<unsigned>(mallinfo().fordblks);
#endif
  return static_cast<uint32_t>(std::min<std::size_t>(free_bytes, kLargestShownFreeMemory));
}
