// A listing file's bytes as lines of CP437 text: where its text ends (at a
// ^Z, where DOS's own tools stop), its line ends (CR LF or LF), the UTF-8
// byte-order mark, and the test that tells a file of text from one that
// is no listing of any dialect (empty, binary).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/text_encoding.h"

struct SourceLine {
  std::string text;   // CP437, without its line end
  int number = 0;     // from 1, as an editor counts the file's lines
  int converted = 0;  // characters made '?' on the way into CP437
};

// The text of the file: up to its first ^Z, without a UTF-8 byte-order
// mark when read as UTF-8. Lines end at LF, with the CRs before it dropped;
// a last line without an end is a line all the same.
std::vector<SourceLine> SourceLines(std::string_view bytes, TextEncoding encoding);

// Why the bytes are no listing of any dialect, or none when they are text:
// "the file is empty", "the file holds only blank lines", "byte 0 at offset
// 12: the file is not text", "40 of 120 bytes are control codes: the file
// is not text".
std::optional<std::string> NotTextReason(std::string_view bytes);

// The line with every TAB replaced by the blanks up to the next multiple of
// eight columns, as the DOS editors showed it: the line itself when it holds
// no TAB, else written into room.
std::string_view ExpandTabs(std::string_view line, std::string& room);
