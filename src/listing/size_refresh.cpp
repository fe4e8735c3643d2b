#include "listing/size_refresh.h"

#include <string>

#include "listing/entry_file.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/dir_index.h"

namespace {

constexpr const char* kOfflineField = "  OFFLINE";

}  // namespace

Text ResizedEntry(const Text& entry_text, std::optional<uint64_t> size) {
  Text field = size ? SizeFieldText(*size) : Text(kOfflineField);
  return entry_text.Copy(kNameColumn, kNameWidth) + field +
         entry_text.Copy(kSizeColumn + kSizeWidth, Text::kMaxLength);
}

void RefreshEntrySizes(const Text& directory) {
  if (ListingEmpty) return;
  DirIndex files(directory);
  for (int i = 1; i <= Listing.count(); ++i) {
    Text& text = Listing[i].text;
    Text name = EntryName(text);
    uint64_t size = 0;
    bool present = IsAreaFileName(name) && files.Openable(name.view(), size);
    text = ResizedEntry(text, present ? std::optional<uint64_t>(size) : std::nullopt);
  }
}
