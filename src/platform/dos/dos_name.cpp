/*
 * Checks and compares names byte by byte, folding only a-z, so bytes above 127 match only
 * themselves. The 8.3 check and the wildcard match split a name at its first dot and treat base
 * and extension separately. No state is kept between calls.
 */
#include "platform/dos/dos_name.h"

#include <cstring>

#include "platform/byte_scan.h"

namespace {

bool IsDosNameChar(unsigned char c) {
  if (c <= 32 || c == 127) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

// One part (name or extension) of a pattern against one part of a name.
bool PartMatches(std::string_view pattern, std::string_view part) {
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    char p = pattern[i];
    // Whatever follows the star in this part is ignored: A*B matches AC too.
    if (p == '*') return true;
    if (p == '?') continue;  // also matches nothing past the end
    if (i >= part.size()) return false;
    char a = p >= 'a' && p <= 'z' ? static_cast<char>(p - 32) : p;
    char b = part[i] >= 'a' && part[i] <= 'z' ? static_cast<char>(part[i] - 32) : part[i];
    if (a != b) return false;
  }
  // Name characters left over fail the match: AB does not match ABC.
  return i >= part.size();
}

}  // namespace

bool IsDosName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  // A second dot stays in ext and fails the character check below: A.B.C gives B.C, short enough
  // but holding a dot.
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  for (char c : ext)
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

bool DosNameMatches(std::string_view pattern, std::string_view name) {
  auto split = [](std::string_view s, std::string_view& base, std::string_view& ext) {
    std::size_t dot = s.find('.');
    base = s.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  };
  std::string_view pb, pe, nb, ne;
  split(pattern, pb, pe);
  split(name, nb, ne);
  // *.* also matches README, whose extension is empty; * alone has an empty extension pattern and
  // so does not match A.ZIP.
  return PartMatches(pb, nb) && PartMatches(pe, ne);
}

std::string UpperDosName(std::string_view name) {
  std::string up(name);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return up;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool HoldsIgnoringCase(std::string_view text, std::string_view upper) {
  return upper.empty() || FindIgnoringCase(text.data(), text.size(), upper) != text.size();
}

const std::string* PickSpelling(const std::vector<std::string>& names, std::string_view name) {
  const std::string* picked = nullptr;
  for (const std::string& candidate : names) {
    // An exact spelling wins even after another was picked. The pointer leads into names and lasts
    // only while that vector is unchanged.
    if (candidate == name) return &candidate;
    // With readme, Readme and README present, a lookup of ReadMe ends at README.
    if (SameNameIgnoringCase(candidate, name) && (!picked || candidate < *picked))
      picked = &candidate;
  }
  return picked;
}
