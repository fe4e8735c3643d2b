#include "listing/listing_save.h"

#include <string>

#include "listing/read/listing_file.h"
#include "listing/listing_journal.h"
#include "platform/durable/backup_file.h"
#include "platform/dos_errors.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos/dos_file.h"
#include "platform/durable/file_copies.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"

ListingSource ListingReadAs;

SaveResult SaveListing(const Text& directory, int area_number, bool cd_rom) {
  Text listing_name = ListingFileNameFor(directory, area_number, cd_rom);
  std::vector<Text> header;
  {
    TextReader reader;
    if (DosCode e = reader.Open(listing_name.view())) reader.Stop(e, "cannot open");
    if (DosCode e = ReadListingHeader(reader, header)) reader.Stop(e, "cannot read");
    if (DosCode e = reader.Close()) reader.Stop(e, "cannot close");
  }
  std::vector<NewListing> written;
  written.push_back(WriteNewListing(listing_name, directory + "SFFILES.BAK", header, ListingEmpty ? nullptr : &Listing));
  NewListing& w = written.front();
  if (w.busy) return SaveResult::kBusy;
  // What the host appended since the area was opened is carried over.
  if (ListingReadAs.host_path == w.listing_host) {
    w.read_as = ListingReadAs.stamp;
    const std::vector<std::string_view> before = ListingReadAs.Entries();
    std::vector<std::string_view> after;
    if (!ListingEmpty)
      for (int i = 1; i <= Listing.count(); ++i) after.push_back(Listing[i].text.view());
    JournalRewrite(w, "save", area_number, before, after);
  } else {
    JournalRewriteFromFiles(w, "save", area_number);
  }
  PutListingsInPlace(written, Meanwhile::kCarryOver);
  return written.front().changed_meanwhile ? SaveResult::kSavedOverAnotherVersion
                                           : SaveResult::kSaved;
}

void AppendFailure::Stop() const { StopRewrites(code, what, dos_path.view(), host_path); }

AppendFailure TryAppendEntryLine(const Text& directory, const Text& line) {
  return TryAppendEntryLine(directory, MapDosPath(directory.view()), line);
}

AppendFailure TryAppendEntryLine(const Text& directory, const MappedPath& mapped_dir,
                                 const Text& line) {
  Text name = directory + "SFFILES.BBS";
  auto failure = [](DosCode code, std::string_view what, const Text& dos_path,
                    const std::string& host, Errno err) {
    return AppendFailure{code, IsNoSpace(err), what, dos_path, host};
  };
  MappedPath listing = MapNameIn(mapped_dir, "SFFILES.BBS");
  // Neither opened nor created where it may be elsewhere.
  if (listing.error)
    return failure(listing.error, "cannot create", name, listing.host, listing.cause);
  {
    MappedPath backup = MapNameIn(mapped_dir, "SFFILES.BAK");
    // Where an interrupted rewrite left the listing and the backup as one
    // file, the backup gets its own copy: the append must not change it.
    Errno err;
    CopyFailure copy = CopyFailure::kNone;
    if (!backup.error) switch (SeparateBackup(listing.host, backup.host, err, copy)) {
        case BackupFailure::kNone: break;
        case BackupFailure::kCopy:
          return failure(CopyFailureCode(copy, err), "cannot copy", name, listing.host,
                         copy == CopyFailure::kNoSpace ? Errno(ENOSPC) : err);
        case BackupFailure::kLink:
          return failure(FromErrno(err), "cannot copy", name, listing.host, err);
        case BackupFailure::kRename:
          return failure(FromErrno(err), "cannot rename", directory + "SFFILES.BAK",
                         backup.host, err);
      }
  }
  TextWriter writer;
  auto failed = [&](DosCode code, std::string_view what) {
    return failure(code, what, name, writer.host_path(), writer.failed_errno());
  };
  if (DosCode e = writer.OpenAppend(name.view(), listing.host)) {
    if (writer.is_open()) return failed(e, "cannot append to");
    // Only a file that is not there is created; an existing one is never emptied.
    if (DosCode c = writer.CreateNew(name.view(), listing.host)) return failed(c, "cannot create");
  }
  if (DosCode e = writer.WriteLine(line.view())) return failed(e, "cannot write");
  // A line that may not be on disk does not stay to name a file.
  if (DosCode e = writer.Sync()) {
    AppendFailure unsynced = failed(e, "cannot write");
    // Taken back where it can be; the failure said is the write's.
    static_cast<void>(writer.TakeBackLastLine());
    return unsynced;
  }
  if (DosCode e = writer.Close()) return failed(e, "cannot close");
  return {};
}

void AppendEntryLine(const Text& directory, const Text& line) {
  AppendFailure failure = TryAppendEntryLine(directory, line);
  if (failure.code) failure.Stop();
}

void EraseFile(const Text& path) { EraseFile(path, MapDosPath(path.view())); }

void EraseFile(const Text& path, const MappedPath& mapped) {
  if (DosCode e = EraseHostFile(mapped))
    RunTimeStop(e, "cannot erase", path.view(), AbsoluteHostPath(mapped.host));
}
