// What the screens need to know of the terminal they are drawn on, read from
// its terminfo description (the distribution's libtinfo, which only reads
// the database): whether it can place the cursor at all, whether an erase
// fills with the background colour set, how many colours it shows, and
// whether it can save and restore its own modes.
#pragma once

#include <string>

// How the PC's sixteen colours are shown.
enum class ColourScheme {
  kSixteen,    // colors >= 16: SGR 30-37 and 90-97, as setaf numbers them
  kEightBold,  // colors 8: 30-37, the bright half by bold (cleared by sgr0)
  kMonochrome  // no setaf: coloured backgrounds in reverse video, emphasis bold
};

struct TerminalDescription {
  // bce: an erase (EL, ECH, ED) leaves cells in the current background
  // colour. Without it they take the terminal's default colours.
  bool background_colour_erase = false;
  ColourScheme colours = ColourScheme::kSixteen;
  // xterm's CSI ? Pm s / CSI ? Pm r: the private modes changed can be saved
  // before and given back after exactly as they were. Terminfo has no
  // capability for it; the terminal types that have it are named.
  bool saves_private_modes = false;
};

// Reads the description of the terminal type `term` (TERM's value; nullptr
// when it is unset). False, with a one-line *error for the operator, when
// the type is unset, unknown, or cannot address the cursor (dumb).
bool ReadTerminalDescription(const char* term, TerminalDescription* description,
                             std::string* error);

// The colour scheme of a description with that many colours (terminfo's
// colors, -1 when absent) and with or without setaf.
ColourScheme SchemeForColours(int colours, bool has_setaf);

// True for the terminal types known to save and restore private modes:
// xterm and the types named after it (xterm-256color, xterm-kitty, ...)
// and rxvt's.
bool TypeSavesPrivateModes(const std::string& type);
