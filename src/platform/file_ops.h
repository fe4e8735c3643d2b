// The system calls every file of the program goes through, and the fault
// seam over them: a test can count the operations and make the Nth one fail
// with a chosen errno (or run a hook there, e.g. to kill the process).
#pragma once

#include <sys/types.h>

#include <cerrno>

#include <cstddef>
#include <vector>

enum class FileOp { kOpen, kRead, kWrite, kFlush, kClose, kRename, kLink, kUnlink };

// Each returns what the system call returns (-1 with errno set on failure).
namespace file_ops {
int Open(const char* path, int flags, mode_t mode = 0644);
// Open for a file the program reads or writes as data: only a regular file
// is kept open. The open itself never blocks (a FIFO without a writer, a
// device); the non-blocking flag is cleared once the file is known to be
// regular. Anything else (a directory, FIFO, device, socket) is closed again
// and answered -1 with errno kNotRegularErrno.
int OpenRegular(const char* path, int flags, mode_t mode = 0644);
// The errno OpenRegular gives for a file that is not a regular file.
constexpr int kNotRegularErrno = ENXIO;
ssize_t Read(int fd, void* buffer, std::size_t count);
ssize_t PRead(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t Write(int fd, const void* buffer, std::size_t count);
ssize_t PWrite(int fd, const void* buffer, std::size_t count, off_t offset);
int Fsync(int fd);
// Forces everything written to the file system holding fd to disk; counted
// as a flush.
int SyncFs(int fd);
int Close(int fd);
int Ftruncate(int fd, off_t length);  // counted as a write
// replace = false never replaces an existing name (EEXIST).
int Rename(const char* from, const char* to, bool replace);
int Link(const char* from, const char* to);
int Unlink(const char* path);
}  // namespace file_ops

namespace file_faults {
// Counts every operation from now on and makes operation number n (from 1)
// fail with err; n = 0 only counts. Calls before the Nth succeed normally.
void FailNth(long n, int err);
// Runs hook in place of operation number n (the hook may not return).
void HookNth(long n, void (*hook)());
// Operations counted since the last FailNth/HookNth/Reset.
long Count();
// Appends every counted operation to trace (null stops tracing).
void Trace(std::vector<FileOp>* trace);
// Which operation the last counted one was.
FileOp LastOp();
void Reset();
}  // namespace file_faults
