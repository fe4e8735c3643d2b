// Copies of files that must survive: a new file made exclusively from a
// file of an area, in large blocks, forced to disk with its directory, and
// the pieces the backup and the writer watch share with it (the copy
// between two open files, the non-blocking open of a regular file).
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class WorkProgress;
#include "platform/dos_errors.h"

enum class CopyFailure { kNone, kSourceOpen, kDestinationCreate, kNoSpace, kRead, kWrite };

// Copies from_host to a new file to_host (created exclusively: O_CREAT |
// O_EXCL, never replaces), in large blocks (copy_file_range, falling back
// to 1 MiB reads and writes), forces it and its directory to disk and gives
// it the new-file rule with the source's permission bits (less the umask;
// never the set-id bits) in place of 0666. The source is a file of an area
// (file_ops::OpenAreaFile): a regular file reached through no link planted
// by another user; anything else is kSourceOpen with EACCES, and is never
// opened in a way that can block. On any failure the partial destination is
// removed (unless the failure was kDestinationCreate) and errno_out holds
// the errno; ENOSPC, EDQUOT and EFBIG are kNoSpace. The bytes copied of
// the source's size go to progress as they are written.
CopyFailure CopyIntoNewFile(const std::string& from_host, const std::string& to_host,
                            Errno& errno_out, WorkProgress* progress = nullptr);

// Copies everything from in (at its offset) to out, in kernel ranges where
// the file system can, else in 1 MiB reads and writes; kNone or the
// failure, with errno_out. With a progress, the bytes written of total are
// reported after each block, and the kernel's ranges are kept short enough
// for that to be often.
CopyFailure CopyDescriptor(int in, int out, Errno& errno_out, WorkProgress* progress = nullptr,
                           uint64_t total = 0);

// The failure of a write that failed with err: kNoSpace for a full disk,
// a quota or a file too large, kWrite for the rest.
CopyFailure CopyWriteFailure(Errno err);

// Opens a regular file for reading without ever blocking (a FIFO or a
// device is refused with EACCES); the descriptor or -1 with errno set.
int OpenRegularForReading(const std::string& host_path);
