// Reading a listing file: its header lines (the other lines before the
// first entry line) and its entry lines.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "platform/dos_file.h"
#include "platform/text.h"

// Reads the open file. Header lines go to header (when given; an empty file
// gives one empty line), entry lines are appended to entries (when given;
// otherwise reading stops at the first entry line). Answers 0 or a DOS code;
// too_many is set, and nothing is appended, when the entries do not fit.
int ReadListingLines(TextReader& reader, std::vector<Text>* header, ListingTable* entries,
                     bool& too_many);

// A listing's lines as the batch sort reads them: every byte in one block
// and the lines as views into it, with no allocation per line.
struct ListingText {
  std::vector<std::string_view> header, entries;
  void Clear();
  // Copies the line (at most Text::kMaxLength bytes, as ReadLine gives it)
  // into the block; the view stays valid until Clear.
  std::string_view Keep(std::string_view line);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t left_ = 0;
  char* next_ = nullptr;
};

// ReadListingLines into a ListingText (header and entries both kept).
int ReadListingText(TextReader& reader, ListingText& text, bool& too_many);
