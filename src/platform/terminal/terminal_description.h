// What the screens need to know of the terminal they are drawn on, read from
// its terminfo description (the distribution's libtinfo, which only reads
// the database): whether it can place the cursor at all, and whether an
// erase fills with the background colour set.
#pragma once

#include <string>

struct TerminalDescription {
  // bce: an erase (EL, ECH, ED) leaves cells in the current background
  // colour. Without it they take the terminal's default colours.
  bool background_colour_erase = false;
};

// Reads the description of the terminal type `term` (TERM's value; nullptr
// when it is unset). False, with a one-line *error for the operator, when
// the type is unset, unknown, or cannot address the cursor (dumb).
bool ReadTerminalDescription(const char* term, TerminalDescription* description,
                             std::string* error);
