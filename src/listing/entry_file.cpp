#include "listing/entry_file.h"

#include "listing/entry_line.h"
#include "platform/dos_path.h"
#include "text/format.h"

Text EntryName(const Text& entry_text) {
  return TrimRight(entry_text.Copy(kNameColumn, kNameWidth));
}

bool IsAreaFileName(const Text& name) {
  std::string_view s = name.view();
  if (s.empty() || s == "." || s == "..") return false;
  for (unsigned char c : s)
    if (c < 32 || c == '\\' || c == '/' || c == ':') return false;
  if (SameNameIgnoringCase(s, "SFFILES.BBS") || SameNameIgnoringCase(s, "SFFILES.BAK"))
    return false;
  constexpr std::string_view kNumbered = "SFFILES.";
  if (s.size() > kNumbered.size() && SameNameIgnoringCase(s.substr(0, kNumbered.size()), kNumbered)) {
    bool digits = true;
    for (char c : s.substr(kNumbered.size())) digits = digits && c >= '0' && c <= '9';
    if (digits) return false;
  }
  return true;
}
