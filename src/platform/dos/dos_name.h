// The rules of DOS file names: which names DOS can hold, its wildcard
// match, and which host spelling a lookup of a name picks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True for a name DOS could hold: 1-8 characters, optionally a dot and 1-3
// more, none of them a space, control code or one of "*+,./:;<=>?[\]|.
bool IsDosName(std::string_view name);
// DOS wildcard match of an 8.3 name ("*.*", "*.ZIP", "FILE?.TXT"), no case.
bool DosNameMatches(std::string_view pattern, std::string_view name);
// The name as DOS stores it: a-z upper-cased, every other byte kept.
std::string UpperDosName(std::string_view name);

// True when a and b (ASCII letters only) differ at most in case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
// True when text holds upper (a-z upper-cased, as UpperDosName gives it)
// with its a-z compared without regard to case: UpperDosName(text) holds
// upper, without an upper-cased copy of text.
bool HoldsIgnoringCase(std::string_view text, std::string_view upper);

// The spelling rule of every lookup of a name on the host: among the host
// names equal to it without regard to case, its exact spelling, else the
// smallest by bytes. An all upper-case spelling sorts first among them, so
// the DOS view of a directory (upper-case names) and a lookup pick the same
// file. The name picked among names, or null when none spells it.
const std::string* PickSpelling(const std::vector<std::string>& names, std::string_view name);
