// The names --check finds listed in more than one area, found in little
// room: a first read of the chosen listings keeps, of every name, a few bits
// of a filter, and, exactly, the names the filter may have met in an
// earlier area; the check's own walk then learns which area lists each of
// those first. A board of a million entries takes a megabyte or two for
// it, where holding every name would take tens.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class RepeatedNames {
 public:
  // Reads the listings of the areas (indexes, in the walk's order) for the
  // names of their entries. Where a listing that is there cannot be read
  // here, every name the walk finds is kept instead, as the walk finds it:
  // the answers stay exact, in the room every name takes. A listing the
  // host changes between this read and the walk's is taken as the walk
  // reads it, except that a name it gains meanwhile which another area
  // lists too is not told.
  explicit RepeatedNames(const std::vector<int>& areas);
  // As the walk comes to area (its number) and finds upper_name (a-z
  // upper-cased) there: the number of the first area of the walk that
  // lists the name, area itself when no earlier one does.
  int FirstListing(const std::string& upper_name, int area);

 private:
  // The names that more than one area may list (every name, when every_name_),
  // with the first area the walk has found each in (0 before it comes to
  // one).
  std::unordered_map<std::string, int> candidates_;
  bool every_name_ = false;
};
