// The rules of DOS file names: which names DOS can hold, and its wildcard
// match.
#pragma once

#include <string>
#include <string_view>

// True for a name DOS could hold: 1-8 characters, optionally a dot and 1-3
// more, none of them a space, control code or one of "*+,./:;<=>?[\]|.
bool IsDosName(std::string_view name);
// DOS wildcard match of an 8.3 name ("*.*", "*.ZIP", "FILE?.TXT"), no case.
bool DosNameMatches(std::string_view pattern, std::string_view name);
// The name as DOS stores it: a-z upper-cased, every other byte kept.
std::string UpperDosName(std::string_view name);
