// The yardstick for start-up: a C program, linked dynamically as the
// distribution links its programs, that clears the terminal and writes one
// 80x25 screen of text in one write, then ends.
// Its last row reads "END OF THE SCREEN".
#include <unistd.h>

int main(void) {
  static char screen[16 + 25 * 82];
  int n = 0;
  for (const char* p = "\x1b[H\x1b[2J"; *p; ++p) screen[n++] = *p;
  for (int row = 1; row <= 25; ++row) {
    const char* text = row == 25 ? "END OF THE SCREEN" : "One screen of text, as a plain C program writes it";
    int column = 0;
    for (; text[column]; ++column) screen[n++] = text[column];
    for (; column < 80; ++column) screen[n++] = (char)('a' + (row + column) % 26);
    if (row < 25) {
      screen[n++] = '\r';
      screen[n++] = '\n';
    }
  }
  return write(1, screen, (size_t)n) == n ? 0 : 1;
}
