#include "listing/listing_file.h"

#include <string>

#include "listing/entry_line.h"

int ReadListingLines(TextReader& reader, std::vector<Text>* header, ListingTable* entries,
                     bool& too_many) {
  too_many = false;
  const int first_new = entries ? entries->count() + 1 : 0;
  // Most listings hold more than a handful of entries.
  constexpr int kFirstRoom = 64;
  if (entries && entries->count() == 0) entries->Reserve(kFirstRoom);
  bool in_header = true;
  bool at_end = false;
  std::string raw;
  do {
    if (int e = reader.ReadLine(raw, at_end)) return e;
    Text line(std::move(raw));
    if (IsEntryLine(line)) {
      in_header = false;
      if (!entries) break;
      if (!too_many && !entries->Append(std::move(line))) too_many = true;
    } else if (in_header && header) {
      header->push_back(std::move(line));
    }
  } while (!at_end);
  if (too_many)
    while (entries->count() >= first_new) entries->Remove(entries->count());
  return 0;
}
