#include "services/archive_formats.h"

#include "platform/dos/dos_name.h"

const ArchiveFormat* FormatOfName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  const std::string_view extension = name.substr(dot + 1);
  for (const ArchiveFormat& format : kArchiveFormats)
    for (const char* known : format.extensions)
      if (*known && SameNameIgnoringCase(extension, known)) return &format;
  return nullptr;
}

bool HasArchiveExtension(std::string_view name) {
  const ArchiveFormat* format = FormatOfName(name);
  return format && format->tested;
}
