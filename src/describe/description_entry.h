// Which entry of an archive is its description: FILE_ID.DIZ, else
// DESC.SDI, at the archive's top level, in any letter case.
#pragma once

#include <string_view>

enum DescriptionKind { kFileIdDiz, kDescSdi, kNotADescription };

// The kind of the entry of that path inside an archive (null: none).
DescriptionKind DescriptionKindOf(std::string_view pathname);
inline DescriptionKind DescriptionKindOf(const char* pathname) {
  return pathname ? DescriptionKindOf(std::string_view(pathname)) : kNotADescription;
}
