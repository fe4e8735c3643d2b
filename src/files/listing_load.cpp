#include "files/listing_load.h"

#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "listing/listing_save.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_checks.h"
#include "platform/durable/file_directory.h"
#include "platform/durable/temp_files.h"
#include "platform/terminal/console.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"
#include "screen/status_row.h"
#include "screen/stored_screens.h"

LoadResult LoadListing(int area_index) {
  const FileArea& area = AreaTable[static_cast<std::size_t>(area_index)];
  Text directory = area.path;
  // DOS opened the ordinary listing as "sffiles.bbs", which on DOS is the
  // same file as the "SFFILES.BBS" every writer uses. A host directory can
  // hold both spellings as two files, and the exact spelling wins a lookup,
  // so loading takes the writers' spelling: what is saved is what was shown.
  Text name = ListingFileName(area_index);

  if (!DirExists(directory)) {
    ShowErrorBox(directory, "Does Not Exist!");
    FreeAreaTable();
    return LoadResult::kDirectoryMissing;
  }
  // The listing is only read here: one that can be read is loaded, even
  // read-only. Only a file that is not there is created; anything else that
  // cannot be opened (not a regular file, say) is the run-time stop.
  TextReader reader;
  DosCode opened = reader.Open(name.view());
  if (opened == dos_error::kFileNotFound) {
    TextWriter created;
    if (DosCode e = created.CreateNew(name.view())) created.Stop(e, "cannot create");
    if (DosCode e = created.Close()) created.Stop(e, "cannot close");
    opened = reader.Open(name.view());
  }
  if (opened) reader.Stop(opened, "cannot open");
  FreeAreaTable();

  Listing.Clear();
  SetListWindow();
  ClrScr();
  ListingRefusal refused = ListingRefusal::kNone;
  // What was read is stamped, so that a save can carry over what the host
  // appends while the area is open.
  ListingReadAs = ListingSource{reader.host_path(), {}};
  ListingTableLines entries(Listing);
  if (DosCode e = ReadListing(reader, entries, refused, ListingReadAs.stamp))
    reader.Stop(e, "cannot read");
  if (DosCode e = reader.Close()) reader.Stop(e, "cannot close");
  std::size_t bytes = 0;
  for (int i = 1; i <= Listing.count(); ++i) bytes += Listing[i].text.size();
  ListingReadAs.lines.reserve(bytes);
  ListingReadAs.ends.reserve(static_cast<std::size_t>(Listing.count()));
  for (int i = 1; i <= Listing.count(); ++i) ListingReadAs.Keep(Listing[i].text.view());
  // What a killed ORVANTO left beside the listing goes now, not only at the
  // next save.
  SweepStaleTempsIfFree(DirectoryPartOf(reader.host_path()));
  if (refused != ListingRefusal::kNone) {
    // Holding part of the file would let a save drop the rest.
    Listing.Clear();
    if (refused == ListingRefusal::kTooLarge) {
      ShowErrorBox(name, "Is Too Large To Load!");
      return LoadResult::kTooLarge;
    }
    ShowErrorBox(name, "Has Too Many Files To Load!");
    return LoadResult::kTooManyEntries;
  }
  if (Listing.count() == 0) {
    Listing.Append(kNoFilesFound);
    ListingEmpty = true;
  } else {
    ListingEmpty = false;
  }
  return LoadResult::kLoaded;
}
