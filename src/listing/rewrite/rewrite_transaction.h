// The one rewrite transaction every listing rewrite takes, for one listing
// or a batch: the new listing written completely beside the file it
// replaces, forced to disk, swapped into place with the previous file left
// as SFFILES.BAK, and what the host wrote to the old file meanwhile carried
// over or, for batch work, read again. At every instant the listing's name
// holds a complete listing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "platform/durable/directory_lock.h"
#include "platform/dos_errors.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/file_copies.h"
#include "platform/durable/read_stamp.h"
#include "platform/durable/temp_files.h"
#include "platform/durable/writer_watch.h"
#include "platform/text.h"

struct RewriteJournal;  // listing_journal.h

// The rewrite in steps, so that a batch can force many new listings to
// disk at once: write the new file beside the file it replaces, force the
// written files to disk, put each in place, then carry over what the host
// appended to the old files until their last writer closed them.
struct NewListing {
  Text listing_name, backup_name;
  std::string listing_host;  // the listing's name on the host
  std::string target_host;   // the file replaced: the listing, or where its link leads
  std::string backup_host;
  // Held from the write until the new file is in place: no other ORVANTO
  // rewrites in these directories meanwhile. busy: another held one, and
  // nothing was written.
  DirectoryLock lock, backup_lock;
  bool busy = false;
  // The backup's directory, listed under the lock, held no backup.
  bool backup_absent = false;
  TempFile temp;
  // The listing as the new file's lines were read; a rewrite without one
  // takes the file as changed since.
  ReadStamp read_as;
  // The hash of every byte written to the new file.
  ContentHash written_hash;
  // While PutListingsInPlace puts it in place:
  WriterWatch watch;
  ReadStamp expect;              // the old file as the new one was made from it
  bool changed_meanwhile = false;
  // The new file took the name by a swap: until the old file's writers are
  // done, temp.path() is a second name of the file the name held, so that
  // the swap can be undone, and temp.fd() is the new file.
  bool swapped = false;
  ReadStamp placed_as;       // the new file as it took the name
  std::vector<Text> carried;  // lines carried into it after that
  // The journal's record of the rewrite, written before the new file takes
  // the name (listing_journal.h); null: recorded as RewritesBy says.
  std::shared_ptr<RewriteJournal> journal;
};
// Writes the header lines and then, when entries is given, its entries
// 1..count. When another ORVANTO holds the directory longer than
// LockWaitMs(), nothing is written and the answer is busy.
NewListing WriteNewListing(const Text& listing_name, const Text& backup_name,
                           const std::vector<Text>& header, const ListingTable* entries);
// The same for a listing name the caller has mapped already, with the lines
// in the order they are written; read_as, when given and taken, is the
// listing as the caller has just read it, whose owner and permissions the
// new file gets.
NewListing WriteNewListing(const Text& listing_name, const MappedPath& listing,
                           const Text& backup_name, const std::vector<std::string_view>& lines,
                           const ReadStamp* read_as);

// What a rewrite does when the listing was written to since it was read.
enum class Meanwhile {
  // The operator's save: appended entry lines go at the end of the new
  // file; any other change is noted (changed_meanwhile) and replaced, the
  // host's version kept as the backup.
  kCarryOver,
  // Batch work: any write meanwhile leaves the listing as the host left it
  // and the new file is discarded, to be made again from a fresh read.
  kReadAgain,
  // Batch work's last round: appended entry lines go at the end of the
  // new file; any other change leaves the listing as the host left it.
  kCarryAppends,
};
// How many times batch work reads and makes a listing again that the host
// keeps writing to: kReadAgain until the last, then kCarryAppends.
constexpr int kRewriteRounds = 8;
// What became of one new listing.
struct Placed {
  // False where the policy left the listing as the host left it: the new
  // file was discarded, or its swap into place undone.
  bool placed = false;
  bool carried_late = false;  // lines a writer added after the swap were carried
};
// The rewrite transaction every rewrite takes, for one listing or a batch:
// forces the new files to disk (one sync per file system for several),
// makes each previous file its backup and swaps the new one into its place
// (policy saying what to do about the host's writes since the read),
// forces the names to disk, then carries over what writers add to the old
// files until the last of them has closed them. The swap exchanges the two
// names in one step, so that a file the host renamed over the listing at
// any moment is seen and never replaced unseen; under batch policies a
// change found after the swap (the host rewriting the old file in place)
// undoes it. Where the file system cannot swap names, the new file is
// renamed over the old one after a last look at the name. The journal's
// records of the rewrites are written, in one append forced to disk,
// before the first swap, and their outcomes after the last. The listings
// stay in `written` (changed_meanwhile tells a save replaced another
// version, which the backup holds).
std::vector<Placed> PutListingsInPlace(std::vector<NewListing>& written, Meanwhile policy);

// The run-time stop for a failure while new listings are pending: their
// temporary files are removed first.
[[noreturn]] void StopRewrites(DosCode code, std::string_view what, std::string_view dos_path,
                               const std::string& host_path);

// The DOS code of a failed copy: a failed write is a write failure.
DosCode CopyFailureCode(CopyFailure failure, Errno err);
