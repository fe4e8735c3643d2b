/* The yardstick for the idle cost: a C program, linked dynamically as the
 * distribution links its programs, that writes one 80x25 screen and then
 * only keeps a clock going in its bottom row as ORVANTO's blinks (hh:mm ss
 * with the colon shown in the first half of each second), sleeping in one
 * poll until the next half second and writing the clock in one write. A
 * key "q" ends it. Its first row reads "BLINKING CLOCK". */
#include <poll.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

int main(void) {
  static char screen[16 + 25 * 82];
  int n = 0;
  for (const char* p = "\x1b[H\x1b[2J"; *p; ++p) screen[n++] = *p;
  for (int row = 1; row <= 25; ++row) {
    const char* text = row == 1 ? "BLINKING CLOCK" : "One screen of text, as a plain C program writes it";
    int column = 0;
    for (; text[column] && column < 68; ++column) screen[n++] = text[column];
    for (; column < (row == 25 ? 68 : 80); ++column) screen[n++] = (char)('a' + (row + column) % 26);
    if (row < 25) {
      screen[n++] = '\r';
      screen[n++] = '\n';
    }
  }
  if (write(1, screen, (size_t)n) != n) return 1;
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const long ms = now.tv_nsec / 1000000;
    struct pollfd key = {0, POLLIN, 0};
    if (poll(&key, 1, (int)(500 - ms % 500)) > 0) {
      char c = 0;
      if (read(0, &c, 1) <= 0 || c == 'q') return 0;
      continue;
    }
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    int hour = local.tm_hour % 12;
    if (hour == 0) hour = 12;
    char clock[48];
    const int length = snprintf(clock, sizeof clock, "\x1b[25;69H%2d%c%02d %02d %s", hour,
                                now.tv_nsec < 500000000 ? ':' : ' ', local.tm_min, local.tm_sec,
                                local.tm_hour < 12 ? "am" : "pm");
    if (write(1, clock, (size_t)length) != length) return 1;
  }
}
