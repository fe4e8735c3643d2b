// Text: the program's length-counted string of at most 255 code page 437
// characters. Every construction and append cuts at 255, so the rule lives
// here and nowhere else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

class Text {
 public:
  static constexpr std::size_t kMaxLength = 255;

  Text() = default;
  Text(std::string_view s) : s_(s.substr(0, kMaxLength)) {}
  Text(const char* s) : Text(std::string_view(s)) {}
  Text(const std::string& s) : Text(std::string_view(s)) {}
  Text(std::string&& s) : s_(std::move(s)) {
    if (s_.size() > kMaxLength) s_.resize(kMaxLength);
  }
  Text(std::size_t count, char c) : s_(count < kMaxLength ? count : kMaxLength, c) {}

  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  // Positions count from 0 here; the operator's columns count from 1.
  char operator[](std::size_t i) const { return s_[i]; }
  unsigned char Byte(std::size_t i) const { return static_cast<unsigned char>(s_[i]); }
  const std::string& str() const { return s_; }
  std::string_view view() const { return s_; }
  operator std::string_view() const { return s_; }

  Text& operator+=(std::string_view more) {
    if (s_.size() < kMaxLength) s_.append(more.substr(0, kMaxLength - s_.size()));
    return *this;
  }
  Text& operator+=(char c) {
    if (s_.size() < kMaxLength) s_.push_back(c);
    return *this;
  }
  void Truncate(std::size_t length) {
    if (length < s_.size()) s_.resize(length);
  }
  void Set(std::size_t i, char c) { s_[i] = c; }
  // 1-based, like the program's texts: characters first..first+count-1,
  // clipped to the text.
  Text Copy(std::size_t first, std::size_t count) const {
    if (first < 1 || first > s_.size()) return Text();
    return Text(std::string_view(s_).substr(first - 1, count));
  }

  friend Text operator+(Text a, std::string_view b) { return a += b; }
  friend Text operator+(Text a, const Text& b) { return a += b.view(); }
  friend Text operator+(Text a, const char* b) { return a += std::string_view(b); }
  friend Text operator+(Text a, char c) { return a += c; }
  friend Text operator+(const char* a, const Text& b) { return Text(a) += b.view(); }
  friend bool operator==(const Text& a, const Text& b) { return a.s_ == b.s_; }
  friend bool operator==(const Text& a, std::string_view b) { return a.s_ == b; }
  friend bool operator==(const Text& a, const char* b) { return a.s_ == b; }

 private:
  std::string s_;
};
