#include "describe/description_entry.h"

#include "platform/dos/dos_name.h"

// An entry at the top level carries no directory part, so the whole name
// must match; tar may write "./" in front, DOS archivers backslashes.
DescriptionKind DescriptionKindOf(std::string_view name) {
  for (;;) {
    if (name.substr(0, 2) == "./" || name.substr(0, 2) == ".\\") name.remove_prefix(2);
    else if (!name.empty() && (name[0] == '/' || name[0] == '\\')) name.remove_prefix(1);
    else break;
  }
  if (SameNameIgnoringCase(name, "FILE_ID.DIZ")) return kFileIdDiz;
  if (SameNameIgnoringCase(name, "DESC.SDI")) return kDescSdi;
  return kNotADescription;
}
