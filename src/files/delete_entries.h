// Taking entries out of the open listing: RemoveEntry, the one way an entry
// leaves it; the walk over the tagged entries that the group commands share;
// and the commands D and ALT-D (delete files and entries), U and CTRL-U
// (uncatalogue: entries only).
#pragma once

#include "files/file_list.h"
#include "listing/listing.h"

// Takes entry i (1..count) out, keeping the order and tags of the others and
// TaggedCount exact; the last entry becomes the untagged placeholder
// "[Empty]" with ListingEmpty set.
void RemoveEntry(int i);

// Removes the tagged entries in one pass over the listing, and looks to
// every observer like removing them one at a time from the front, going
// back to the place of a removed entry: Place() is the entry number the
// current one has at that moment, Settle() makes the Listing and
// TaggedCount exactly what that walk has (for a box that shows the count),
// and the end result is the same, "[Empty]" included.
//
//   TaggedWalk walk;
//   while (walk.Next()) { ...; walk.Remove(); }
class TaggedWalk {
 public:
  TaggedWalk() = default;
  ~TaggedWalk() { Finish(); }
  TaggedWalk(const TaggedWalk&) = delete;
  TaggedWalk& operator=(const TaggedWalk&) = delete;

  // Moves to the next tagged entry; false when none is left. An entry that
  // was not removed stays where the walk found it.
  bool Next();
  int Place() const { return write_; }
  const ListingEntry& Entry() const { return Listing[current_]; }
  void Settle();
  void Remove();
  // Closes the listing up; done by the destructor when not called.
  void Finish();

 private:
  void Keep(int i);

  int write_ = 1;    // where the next kept entry goes
  int next_ = 1;     // the first entry not yet looked at
  int current_ = 0;  // the tagged entry under the walk, or 0
  bool removed_ = false;
  bool finished_ = false;
};

// The four commands, entered with the file selector's current entry. Each
// checks its own conditions and sets ListingChanged itself.
void DeleteCurrentFile(FileListView& view);  // D
void DeleteTaggedFiles(FileListView& view);  // ALT-D
void UncatalogCurrent(FileListView& view);   // U
void UncatalogTagged(FileListView& view);    // CTRL-U
