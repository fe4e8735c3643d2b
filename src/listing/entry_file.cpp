#include "listing/entry_file.h"

#include "listing/entry_line.h"
#include "platform/files/dos_dir.h"
#include "text/format.h"

Text EntryName(const Text& entry_text) {
  return TrimRight(entry_text.Copy(kNameColumn, kNameWidth));
}

bool IsAreaFileName(const Text& name) {
  std::string_view s = name.view();
  if (s.empty() || s == "." || s == "..") return false;
  for (unsigned char c : s)
    if (c < 32 || c == '\\' || c == '/' || c == ':') return false;
  return IsAreaFile(s);
}
