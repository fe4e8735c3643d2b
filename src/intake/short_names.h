// The 8.3 names that long names are given, as DOS and Windows give a long
// name its short form: which names need one, the short form itself, and
// the names a directory holds already, which no short name may repeat in
// any letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// True for a name DOS cannot hold as it is (IsDosName): too long, a blank,
// a second dot, a character DOS refuses. A lower-case 8.3 name is no long
// name: DOS already shows it in upper case.
bool IsLongName(std::string_view name);

// Names without regard to letter case (a-z as A-Z, as DOS compares them).
class TakenNames {
 public:
  void Add(std::string_view name);
  bool Holds(std::string_view name) const;

 private:
  friend std::optional<std::string> ShortNameFor(std::string_view long_name, TakenNames& taken);
  std::unordered_set<std::string> upper_;
  // For each short form without its number, the first number not known to
  // be taken, so that a thousand names alike are numbered in one pass.
  std::unordered_map<std::string, int> next_number_;
};

// The short name of a long name: up to six characters of the name before
// its last dot (leading dots, blanks and the other dots left out, a-z
// upper-cased, every other character DOS refuses in a name, control codes
// and each character beyond ASCII made '_'), '~' and the smallest number
// from 1 that makes a name taken does not hold (fewer characters before it
// as the number grows, so the name stays 8 long), then '.' and up to three
// characters of the last extension, cleaned alike. The name is added to
// taken. None when every number up to 999999 is taken.
std::optional<std::string> ShortNameFor(std::string_view long_name, TakenNames& taken);

struct ShortNameGiven {
  std::string long_name, short_name;
};
// Each long name of a directory, in the order given, with its short name;
// the short names repeat no name of the directory and no other short name.
// A long name left without one (every number taken) is not listed.
std::vector<ShortNameGiven> ShortNamesFor(const std::vector<std::string>& directory_names);
