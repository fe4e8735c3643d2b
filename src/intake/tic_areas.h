// The map from file echoes to the board's areas, TICAREAS.CFG: one line per
// echo, "TAG AREA [PASSWORD]", read whole or refused with the number of the
// line at fault, and each area checked against the areas the board has.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The map's name in the host directory when no other is given.
inline constexpr char kTicAreasFileName[] = "TICAREAS.CFG";

// A map is a few kilobytes; a larger file is not read at all.
constexpr std::size_t kTicAreasMaxBytes = 1024 * 1024;

struct TicAreaRoute {
  std::string tag;       // the file echo's tag, as the map spells it
  int area = 0;          // the area number as the area list shows it (from 1)
  std::string password;  // "" when the line gives none
  int line = 0;          // where the map says it
};

class TicAreaMap {
 public:
  // The route of a tag, compared without regard to letter case; null when
  // the map has none for it.
  const TicAreaRoute* Find(std::string_view tag) const;
  const std::vector<TicAreaRoute>& routes() const { return routes_; }
  // Adds a route; false (and nothing added) when its tag is there already.
  bool Add(TicAreaRoute route);

 private:
  std::vector<TicAreaRoute> routes_;
  std::unordered_map<std::string, std::size_t> index_;  // upper-case tag -> route
};

// What is wrong with an area number for the map: "" when files may be
// tossed into it, otherwise the reason ("there is no area 12", ...).
using TicAreaCheck = std::function<std::string(int area_number)>;

// The check against the areas loaded in the AreaTable: the area must exist
// and must not be a CD-ROM area (flagged so, or on a drive DOSBox mounts as
// a CD-ROM).
std::string TicAreaProblemInTable(int area_number);

struct TicAreasError {
  int line = 0;         // the line at fault (from 1); 0 for the file as a whole
  std::string message;  // never quotes the file's bytes
};

struct TicAreasReading {
  TicAreaMap map;                      // empty when the map is refused
  std::optional<TicAreasError> error;  // the first fault found, by line
  bool ok() const { return !error; }
};

// Reads the map from its text. Lines end in LF (a CR before it dropped);
// blank lines and lines whose first non-blank byte is ';' or '#' are
// passed over. Every other line holds two or three words separated by
// blanks: a tag, an area number (decimal, from 1) and optionally a
// password, none of them holding a control byte. A line that does not
// parse, a tag already given on an earlier line (in any letter case), an
// area the check refuses (when a check is given) and a NUL byte are
// faults of the whole text: the map is refused, with the first of them.
TicAreasReading ParseTicAreas(std::string_view text, const TicAreaCheck& check);

// The same from the file at host_path (through the file seam, a regular
// file only, not blocking): a file that cannot be read or is larger than
// kTicAreasMaxBytes is one error for the file as a whole.
TicAreasReading ReadTicAreas(const std::string& host_path, const TicAreaCheck& check);

// "FILE:LINE: message", or "FILE: message" for the file as a whole, with
// the file named as the caller shows it (made visible by the caller).
std::string TicAreasErrorText(std::string_view file_shown, const TicAreasError& error);
