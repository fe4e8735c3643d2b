// A text made in memory at the speed of memcpy, for the command line's
// lists: what is appended goes through a pointer into room made ahead, one
// check for the room per piece and none per byte, and code page 437 goes
// out as UTF-8 a run of plain ASCII at a time. The bytes are kept in a
// std::string, which Take hands over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class TextOut {
 public:
  void append(const char* p, std::size_t n) {
    std::memcpy(Room(n), p, n);
    used_ += n;
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  void append(std::size_t count, char c) {
    std::memset(Room(count), c, count);
    used_ += count;
  }
  void push_back(char c) {
    *Room(1) = c;
    ++used_;
  }
  TextOut& operator+=(char c) {
    push_back(c);
    return *this;
  }
  TextOut& operator+=(std::string_view s) {
    append(s);
    return *this;
  }
  // The decimal digits of value.
  void Number(int64_t value);
  // A code page 437 text as UTF-8, each code as its glyph (AppendCp437AsUtf8).
  void Cp437AsUtf8(std::string_view cp437);

  // Room for n more bytes at the end, written by the caller and then
  // counted in with Wrote.
  char* Room(std::size_t n) {
    if (bytes_.size() - used_ < n) Grow(n);
    return bytes_.data() + used_;
  }
  void Wrote(std::size_t n) { used_ += n; }

  std::size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }
  std::string_view view() const { return std::string_view(bytes_.data(), used_); }
  // Forgets the bytes and keeps the room.
  void clear() { used_ = 0; }
  // The bytes, handed over; the text is empty after.
  std::string Take();

 private:
  void Grow(std::size_t n);
  std::string bytes_;  // bytes_.size() is the room; the first used_ are the text
  std::size_t used_ = 0;
};
