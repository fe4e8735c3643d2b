// The fault seam over the file operations: a test can count the
// operations, make the Nth one (or every one of a kind) fail with a chosen
// errno, slow them, or run a hook at one (e.g. to kill the process, or to
// act as the host writing meanwhile).
#pragma once

#include <vector>

#include "platform/dos_codes.h"

// kStat: stat, lstat, fstat, statx, statvfs, access, readlink; kOwn:
// fchown, fchmod; kLock: flock; kLease: the file leases. kRead also counts
// the reading of a directory's names, kOpen the opening of a directory.
enum class FileOp {
  kOpen, kRead, kWrite, kFlush, kClose, kRename, kLink, kUnlink, kStat, kOwn, kLock, kLease
};

// Counts the operation and answers whether a test makes it fail (errno
// set); a hook due there has run. Every file operation asks it first.
bool FaultedHere(FileOp op);

namespace file_faults {
// Counts every operation from now on and makes operation number n (from 1)
// fail with err; n = 0 only counts. Calls before the Nth succeed normally.
void FailNth(long n, Errno err);
// Makes every operation of kind op fail with err from now on, whatever
// FailNth counts (a directory that may be entered but not listed, say).
void FailEvery(FileOp op, Errno err);
// Makes every operation of kind op take ms longer from now on: with the
// clock fixed it moves the clock on (a test of slow work waits for
// nothing), otherwise it sleeps. 0 ms ends it.
void SlowEvery(FileOp op, int ms);
// Runs hook before every operation of kind op from now on (null ends it),
// whatever FailNth counts: a writer that acts each time, say.
void HookEvery(FileOp op, void (*hook)());
// Runs hook at operation number n, just before it goes ahead (the hook
// may not return).
void HookNth(long n, void (*hook)());
// Operations counted since the last FailNth/HookNth/Reset.
long Count();
// Appends every counted operation to trace (null stops tracing).
void Trace(std::vector<FileOp>* trace);
// Which operation the last counted one was.
FileOp LastOp();
void Reset();
}  // namespace file_faults
