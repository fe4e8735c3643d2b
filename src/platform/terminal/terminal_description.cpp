#include "platform/terminal/terminal_description.h"

// term.h defines the capability names as macros (lines, columns, bell, ...):
// it is included here only, after everything else, with curses.h for the
// switch of extended capabilities.
#include <curses.h>
#include <term.h>

namespace {

bool HasString(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

ColourScheme SchemeForColours(int colours, bool has_setaf) {
  if (!has_setaf || colours < 8) return ColourScheme::kMonochrome;
  return colours >= 16 ? ColourScheme::kSixteen : ColourScheme::kEightBold;
}

bool TypeSavesPrivateModes(const std::string& type) {
  // GNU screen, tmux and the Linux console have no such save: what they
  // are given is reset by hand, and 1036 not sent at all.
  return StartsWith(type, "xterm") || StartsWith(type, "rxvt");
}

bool ReadTerminalDescription(const char* term, TerminalDescription* description,
                             std::string* error) {
  if (term == nullptr || *term == '\0') {
    *error = "TERM is not set; the screens need the terminal's type (xterm, screen, linux, ...)";
    return false;
  }
  const std::string type = term;
  int status = 0;
  // Only standard capabilities are asked for: the entry's extended ones
  // need not be read, sorted and kept.
  use_extended_names(false);
  // With a status to fill, setupterm prints nothing itself; no descriptor:
  // only the description is wanted, not the terminal's settings or size.
  if (setupterm(type.c_str(), -1, &status) != 0) {
    *error = status == -1 ? "the terminfo database cannot be found (TERM=" + type + ")"
                          : "TERM=" + type + " is a terminal type the terminfo database does not know";
    return false;
  }
  const bool addressable = HasString("cup");
  description->background_colour_erase = tigetflag("bce") > 0;
  description->colours = SchemeForColours(tigetnum("colors"), HasString("setaf"));
  description->saves_private_modes = TypeSavesPrivateModes(type);
  del_curterm(cur_term);
  if (!addressable) {
    *error = "TERM=" + type + " cannot place the cursor; the screens need a terminal that can";
    return false;
  }
  return true;
}
