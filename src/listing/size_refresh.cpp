#include "listing/size_refresh.h"

#include <string>

#include "listing/entry_file.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/dos/dir_index.h"
#include "platform/work_progress.h"

Text ResizedEntry(const Text& entry_text, std::optional<uint64_t> size) {
  // The field keeps a hyphenated name's line an entry line.
  const Text name = EntryName(entry_text);
  Text field = size ? SizeFieldFor(name, *size) : OfflineFieldFor(name);
  return entry_text.Copy(kNameColumn, kNameWidth) + field +
         entry_text.Copy(kSizeColumn + kSizeWidth, Text::kMaxLength);
}

std::optional<uint64_t> OnlineSize(const DirIndex& files, const Text& name) {
  uint64_t size = 0;
  if (!IsAreaFileName(name) || !files.Openable(name.view(), size)) return std::nullopt;
  return size;
}

void RefreshEntrySizes(const Text& directory, WorkProgress* progress) {
  if (ListingEmpty) return;
  DirIndex files(directory);
  const auto count = static_cast<uint64_t>(Listing.count());
  for (int i = 1; i <= Listing.count(); ++i) {
    Text& text = Listing[i].text;
    text = ResizedEntry(text, OnlineSize(files, EntryName(text)));
    ReportProgress(progress, static_cast<uint64_t>(i), count);
  }
}
