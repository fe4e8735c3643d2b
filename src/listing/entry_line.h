// The listing's text format: the test that tells a file's entry line from
// every other line, the columns of an entry line, and the size field the
// entry writers put in columns 13-21, in the form that keeps each written
// line an entry line.
#pragma once

#include <cstdint>
#include <string_view>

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
bool IsEntryLine(std::string_view line);

// The 9-column size field for a file of size bytes. Below 10,000,000 it is
// the comma-grouped form right-aligned ("    0,512", "9,999,999"); up to
// 999,999,999 plain digits (" 12345678"); beyond that the size in KiB, MiB
// or GiB, rounded up, with the letter K, M or G ("  976563K", "   97657M"),
// at most 99999999G.
// So the date always stays in columns 24-31 and SizeValue orders the
// entries by their true sizes.
Text SizeFieldText(uint64_t size);

// The size field an entry writer puts beside the name: every line written
// through it passes IsEntryLine when it is read back. A name without a
// hyphen gets SizeFieldText (the date's hyphen in column 26 marks the line).
// A name holding a hyphen hides that hyphen, so its field carries exactly
// one comma, in column 18, before the last three digits: 42 is "    0,042",
// 1,234,567 is " 1234,567", up to 99,999,999 as "99999,999". From
// 100,000,000 bytes the count of KiB (then MiB, GiB), rounded up, is split
// the same way before its letter: 100,000,000 is "  976,57K" (97,657 KiB),
// at most "99999,99G"; SizeValue reads it back as that many KiB, MiB or GiB,
// so the order by size holds across every form. A name holding both a
// hyphen and a comma cannot be marked either way; it gets the comma form.
Text SizeFieldFor(const Text& name, uint64_t size);
// Columns 1-21 of a new entry for the file: the name padded to its field,
// then SizeFieldFor. What the catalogue asks about, and where its new lines
// begin.
Text NameAndSizeFields(const Text& name, uint64_t size);
// The field for a file missing on disk: "  OFFLINE", or for a name holding
// a hyphen " OFFL,INE" (the comma in column 18, no digit, so SizeValue
// gives 0 as for "  OFFLINE").
Text OfflineFieldFor(const Text& name);
// True for either form of the OFFLINE field (columns 13-21 of an entry).
bool IsOfflineField(std::string_view field);
