// A file moved into another directory without ever being lost: by a rename
// where both names lie on one file system, else by the durable copy, and
// only then the source's removal. At every moment the file is whole under
// one of its two names (a kill between the two steps of a copy leaves it
// under both).
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <string>

#include "platform/durable/file_transactions.h"

struct MoveResult {
  PlaceResult placed;  // how the file got to its new name
  bool copied = false;  // by a copy (another file system, or from a symbolic link)
  // The file is in place, but its source could not be removed (errno):
  // it is there under both names.
  int source_left = 0;
  bool ok() const { return placed.ok(); }
};

// Moves from_host to to_host. Without replace, a name already at to_host
// is never replaced (kNameTaken); with it, to_host is replaced in one
// step, by the rename or by a copy made whole beside it under a hidden
// name and renamed over it. A source that is a symbolic link is copied
// from the file it leads to (under the links' rule for an area's files),
// never moved as a link; a copy gets its source's permissions less the
// umask (PlaceCopy). sync_names: the two directories are forced to disk
// after a rename; without, the caller forces them once for many moves (a
// copy forces its own). source_to: after a copy the source is renamed
// there (never over a name) instead of removed. On a failure the file is
// still whole at from_host.
MoveResult MoveFileTo(const std::string& from_host, const std::string& to_host, bool replace,
                      bool sync_names = true, const std::string& source_to = {});
