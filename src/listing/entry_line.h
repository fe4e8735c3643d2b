// The listing's text format: the test that tells a file's entry line from
// every other line, the columns of an entry line, and the size field the
// entry writers put in columns 13-21.
#pragma once

#include <cstdint>

#include "platform/text.h"

// Columns of an entry line, counted from 1.
constexpr int kNameColumn = 1, kNameWidth = 12;
constexpr int kSizeColumn = 13, kSizeWidth = 9;
constexpr int kDateColumn = 24, kDateWidth = 8;
constexpr int kDescriptionColumn = 34;
// Joins the lines of one description inside its entry line.
constexpr char kDescriptionSeparator = 2;

// True when the line's first comma is its 18th character or its first
// hyphen its 26th.
bool IsEntryLine(const Text& line);

// The 9-column size field for a file of size bytes. Below 10,000,000 it is
// the comma-grouped form right-aligned ("    0,512", "9,999,999"); up to
// 999,999,999 plain digits (" 12345678"); beyond that the size in KiB, MiB
// or GiB, rounded up, with the letter K, M or G ("  976563K", "   97657M"),
// at most 99999999G.
// So the date always stays in columns 24-31 and SizeValue orders the
// entries by their true sizes.
Text SizeFieldText(uint64_t size);
