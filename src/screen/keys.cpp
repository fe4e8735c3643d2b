#include "screen/keys.h"

#include "platform/terminal/keyboard.h"

int ReadKeyCode() {
  const uint8_t ch = ReadKey();
  if (ch != 0) return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch;
  return key::kExtended + ReadKey();
}
