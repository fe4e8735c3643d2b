// The journal's text: a value escaped so that a record stays one line of
// plain text whatever bytes its lines and paths hold, the fields of a line,
// and the numbers in them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Appends value with every byte below 32 (TAB, CR and LF among them), 127
// and '%' as "%HH"; other bytes (a listing's code page 437 text, a DOS
// path's backslashes) as they are.
void AppendEscaped(std::string& out, std::string_view value);
// The bytes an escaped value stands for; false for one no AppendEscaped
// makes (a '%' without two hex digits).
bool Unescape(std::string_view escaped, std::string& value);

// The line's fields, split at its TABs.
std::vector<std::string_view> SplitFields(std::string_view line);
// A field's name and value: "name=value" (a field without '=' is all name).
struct Field {
  std::string_view name, value;
  bool has_value = false;
};
Field SplitField(std::string_view field);

// Decimal numbers: false for anything but digits (a leading '-' allowed
// for a signed one) or too many of them.
bool ParseInt(std::string_view text, int64_t& number);
bool ParseUnsigned(std::string_view text, uint64_t& number);
// Sixteen hex digits at most.
bool ParseHex(std::string_view text, uint64_t& number);
std::string HexText(uint64_t number);
