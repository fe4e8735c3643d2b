// JSON text for the command line's machine-read output: objects, arrays,
// strings, integers and null, written into a string. Strings go out as
// valid UTF-8 whatever bytes they are given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Appends text as a JSON string: quotes, backslashes and control characters
// escaped, well-formed UTF-8 kept, and every byte that is not part of
// well-formed UTF-8 written as U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// Writes one JSON value into out, compactly. The caller nests the calls
// correctly (a Key before each member of an object); commas are the
// writer's.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(std::string_view name);
  void String(std::string_view text);
  void Number(int64_t value);
  void Null();

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);

  std::string& out_;
  std::vector<bool> first_;  // per open object or array: nothing written in it yet
  bool after_key_ = false;
};
