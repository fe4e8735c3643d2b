// JSON text for the command line's machine-read output: objects, arrays,
// strings, integers and null, written into a string. Strings go out as
// valid UTF-8 whatever bytes they are given. Plain ASCII is copied a run at
// a time and only what JSON escapes is looked at byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_out.h"

// Appends text as a JSON string: quotes, backslashes and control characters
// escaped, well-formed UTF-8 kept, and every byte that is not part of
// well-formed UTF-8 written as U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonString(TextOut& out, std::string_view text);

// Appends a code page 437 text as a JSON string of its glyphs (the UTF-8
// that AppendCp437AsUtf8 makes of it, with quotes and backslashes escaped).
void AppendCp437JsonString(TextOut& out, std::string_view cp437);
// The same written at out, which has room for Cp437JsonRoom(cp437.size())
// bytes; where it ends.
char* WriteCp437JsonString(char* out, std::string_view cp437);
constexpr std::size_t Cp437JsonRoom(std::size_t size) { return 3 * size + 2; }

// Writes one JSON value into out, compactly. The caller nests the calls
// correctly (a Key before each member of an object); commas are the
// writer's.
class JsonWriter {
 public:
  explicit JsonWriter(TextOut& out) : out_(out) {}
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(std::string_view name) {
    BeforeValue();
    AppendJsonString(out_, name);
    out_ += ':';
    after_key_ = true;
  }
  void String(std::string_view text) {
    BeforeValue();
    AppendJsonString(out_, text);
  }
  // A code page 437 text, as AppendCp437JsonString writes it.
  void Cp437String(std::string_view cp437) {
    BeforeValue();
    AppendCp437JsonString(out_, cp437);
  }
  void Number(int64_t value) {
    BeforeValue();
    out_.Number(value);
  }
  void Null() {
    BeforeValue();
    out_ += "null";
  }
  // Room for one whole value that the caller writes itself, well-formed
  // and at most room bytes long, and then counts in with RawWritten: for
  // values made many at a time, written without a call per piece.
  char* RawValue(std::size_t room) {
    BeforeValue();
    return out_.Room(room);
  }
  void RawWritten(std::size_t bytes) { out_.Wrote(bytes); }

 private:
  // The comma before every value but a member's and the first of its
  // object or array.
  void BeforeValue() {
    if (after_key_) {
      after_key_ = false;
    } else if (depth_ > 0) {
      if (!(empty_ & 1)) out_ += ',';
      empty_ &= ~uint64_t{1};
    }
  }
  void Open(char bracket) {
    BeforeValue();
    out_ += bracket;
    empty_ = empty_ << 1 | 1;
    ++depth_;
  }
  void Close(char bracket) {
    out_ += bracket;
    empty_ >>= 1;
    --depth_;
  }

  TextOut& out_;
  // Per open object or array, the innermost in bit 0: nothing written in
  // it yet. The program's values nest a few deep, never 64.
  uint64_t empty_ = 0;
  int depth_ = 0;
  bool after_key_ = false;
};
