/*
 * Folds one- and two-byte key input into single integer codes.
 */
#include "screen/keys.h"

#include "platform/terminal/keyboard.h"

namespace {

int CodeOf(uint8_t ch, uint8_t (*read)()) {
  if (ch != 0) return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch;
  // Scan code 59 after a 0 gives 259.
  return key::kExtended + read();
}

}  // namespace

int ReadKeyCode() { return CodeOf(ReadKey(), ReadKey); }
int ReadKeyOrClickCode() { return CodeOf(ReadKeyOrClick(), ReadKeyOrClick); }
