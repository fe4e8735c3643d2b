// The one table from the host system's errno values to the DOS error codes
// the program reports; nothing else turns an errno into a number shown or
// used as an exit code.
#pragma once

// The DOS code for errno err. Unknown values give 5 (access denied), so a
// raw errno never leaks out as a code.
int DosErrorFromErrno(int err);

// True for the errno values of a file system that cannot take more: no
// space, the quota reached, the file too large.
bool IsNoSpaceErrno(int err);
