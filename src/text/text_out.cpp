#include "text/text_out.h"

#include <charconv>
#include <utility>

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
  ForEachUtf8Piece(cp437, [this](std::string_view piece) { append(piece); });
}

std::string TextOut::Take() {
  bytes_.resize(used_);
  used_ = 0;
  return std::exchange(bytes_, std::string());
}
