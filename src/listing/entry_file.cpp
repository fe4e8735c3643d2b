#include "listing/entry_file.h"

#include <algorithm>

#include "listing/entry_line.h"
#include "platform/dos/dos_dir.h"
#include "text/format.h"

std::string_view EntryNameOf(std::string_view entry) {
  if (entry.size() > Text::kMaxLength) entry = entry.substr(0, Text::kMaxLength);
  std::string_view name = entry.substr(0, std::min<std::size_t>(entry.size(), kNameColumn - 1 + kNameWidth));
  name.remove_prefix(std::min<std::size_t>(name.size(), kNameColumn - 1));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  return name;
}

Text EntryName(const Text& entry_text) { return Text(EntryNameOf(entry_text.view())); }

bool IsAreaFileName(const Text& name) {
  std::string_view s = name.view();
  if (s.empty() || s == "." || s == "..") return false;
  for (unsigned char c : s)
    if (c < 32 || c == '\\' || c == '/' || c == ':') return false;
  return IsAreaFile(s);
}
