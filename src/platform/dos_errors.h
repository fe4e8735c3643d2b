// The one table from the host system's errno values to the DOS error codes
// the program reports; nothing else turns an errno into a number shown or
// used as an exit code. An errno and a DOS code are values of two distinct
// types wherever a result is handed on, so that one is never taken for the
// other.
#pragma once

#include "platform/dos_codes.h"

// The DOS code for an errno. Unknown values give 5 (access denied), so a
// raw errno never leaks out as a code.
DosCode FromErrno(Errno err);
// The same for the errno a system call has just left.
DosCode DosErrorFromErrno(int err);

// True for the errno values of a file system that cannot take more: no
// space, the quota reached, the file too large.
bool IsNoSpace(Errno err);
bool IsNoSpaceErrno(int err);
