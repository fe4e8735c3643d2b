// Which dialect a listing from elsewhere is written in, told from its
// lines, with the reason the operator is shown; or why it is no listing of
// any dialect.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "intake/listing_dialects.h"
#include "intake/text_encoding.h"

struct DialectChoice {
  std::optional<ImportDialect> dialect;  // none: no listing of any dialect
  std::string reason;  // "files-bbs: ...", or "no listing: ..."
};

// The dialect of the bytes read in the encoding, by these rules in turn:
// - sffiles-bbs when its names are nearly all (nine in ten) on the host's
//   entry lines and no line continues a description;
// - descript-ion when names stand in double quotes or a byte 4 follows a
//   description, at least half of the names have an extension, and
//   nothing only FILES.BBS has (a continuation line, a counter) is there;
// - files-bbs-sized when three in four name lines have a size column, or
//   three in four a date column;
// - descript-ion when every line is a name, one blank (nine in ten) and a
//   description, with the same extensions and nothing only FILES.BBS has;
// - files-bbs when some line starts with a file name.
// A FILES.BBS reading whose names and continuation lines are fewer than a
// quarter of the lines of text is no listing, nor is a file that NotText-
// Reason refuses (empty, binary) or one where no line names a file.
DialectChoice DetectDialect(std::string_view bytes, TextEncoding encoding);
