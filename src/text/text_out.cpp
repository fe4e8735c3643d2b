#include "text/text_out.h"

#include <charconv>
#include <utility>

#include "platform/byte_scan.h"
#include "platform/cp437.h"

void TextOut::Grow(std::size_t n) {
  // Doubled, so that a text of any length is copied a few times at most.
  const std::size_t want = used_ + n;
  std::size_t room = bytes_.size() < 4096 ? 4096 : bytes_.size();
  while (room < want) room *= 2;
  bytes_.resize(room);
}

void TextOut::Number(int64_t value) {
  char* at = Room(24);
  used_ += static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - at);
}

void TextOut::Cp437AsUtf8(std::string_view cp437) {
  const char* p = cp437.data();
  std::size_t left = cp437.size();
  while (left > 0) {
    const std::size_t run = PrintableRun(p, left);
    append(p, run);
    p += run;
    left -= run;
    for (; left > 0 && (static_cast<unsigned char>(*p) < 32 || static_cast<unsigned char>(*p) > 126);
         ++p, --left)
      append(Cp437Utf8(static_cast<uint8_t>(*p)));
  }
}

std::string TextOut::Take() {
  bytes_.resize(used_);
  used_ = 0;
  return std::exchange(bytes_, std::string());
}
