#include "listing/sort/sorted_listing.h"

#include <fcntl.h>

#include <string>
#include <string_view>
#include <vector>

#include "listing/read/listing_file.h"
#include "listing/listing_journal.h"
#include "listing/sort/listing_sort.h"
#include "platform/dos/dos_file.h"
#include "platform/durable/file_directory.h"
#include "platform/durable/read_stamp.h"
#include "platform/durable/temp_files.h"
#include "platform/durable/writer_watch.h"
#include "platform/runtime_stop.h"
#include "records/area_reach.h"
#include "records/area_table.h"

SortedWrite WriteSortedListing(int area_index, MappedPath listing, bool spelled,
                               NewListing& written, const char* what) {
  const FileArea& area = AreaTable[static_cast<std::size_t>(area_index)];
  Text listing_name = ListingFileName(area_index);
  // Lines of its own, not the open area's Listing; kept from area to area
  // for the room they have, up to a megabyte: the screens do not go on
  // holding the room of the largest listing a sort came to.
  static ListingText text;
  text.Clear();
  struct GiveBackLargeRoom {
    ~GiveBackLargeRoom() { text.Release(1 << 20); }
  } give_back;
  ReadStamp read_as;
  WriterWatch kept;
  {
    TextReader reader;
    const int no_link = spelled ? O_NOFOLLOW : 0;
    if (DosCode e = listing.error ? listing.error
                              : reader.Open(listing_name.view(), listing.host, no_link)) {
      // A free slot or a removed directory has no listing to sort; a name
      // spelled otherwise on the host, or a link, is mapped first.
      if (e == dos_error::kFileNotFound || e == dos_error::kPathNotFound)
        return spelled ? SortedWrite::kRemap : SortedWrite::kNoListing;
      // Nothing in its place can be read as a listing (and a FIFO would
      // never end): the other areas are sorted all the same.
      if (reader.not_regular()) return SortedWrite::kNotRegularFile;
      // A directory that cannot be read hides its listing: that area is
      // named as out of reach and the others are sorted.
      if (!ReachArea(area_index).reached()) return SortedWrite::kNoListing;
      StopRewrites(e, "cannot open", listing_name.view(), listing.host);
    }
    if (spelled) listing.no_link = true;
    ListingRefusal refused = ListingRefusal::kNone;
    if (DosCode e = ReadListing(reader, text, refused, read_as))
      StopRewrites(e, "cannot read", reader.dos_path(), reader.host_path());
    // The file read is the one to watch while the new one takes its place.
    kept.Keep(reader.TakeFd());
    // More entries or bytes than a listing holds: left as it is rather
    // than cut.
    if (refused != ListingRefusal::kNone) {
      // Nothing is written here, but what a killed ORVANTO left goes.
      SweepStaleTempsIfFree(DirectoryPartOf(listing.host));
      return refused == ListingRefusal::kTooLarge ? SortedWrite::kTooLarge
                                                  : SortedWrite::kTooManyEntries;
    }
  }
  // The entries as read, for the journal's record of what the sort moved.
  static std::vector<std::string_view> unsorted;
  unsorted = text.entries;
  SortLinesByKind(text.entries, area.sort_kind);
  std::vector<std::string_view>& lines = text.header;
  lines.insert(lines.end(), text.entries.begin(), text.entries.end());
  written = WriteNewListing(listing_name, listing, area.path + "SFFILES.BAK", lines, &read_as);
  if (written.busy) return SortedWrite::kBusy;
  JournalRewrite(written, what, area_index + 1, unsorted, text.entries, SortedSummary(area.sort_kind));
  // The rewrite has swept the directory it writes in; a listing that leads
  // elsewhere leaves the area's own directory to sweep.
  const std::string listing_dir = DirectoryPartOf(written.listing_host);
  if (listing_dir != DirectoryPartOf(written.target_host)) SweepStaleTempsIfFree(listing_dir);
  written.read_as = read_as;
  written.watch = std::move(kept);
  return SortedWrite::kWritten;
}
