// The one table from the host system's errno values to the DOS error codes
// the program reports; nothing else turns an errno into a number shown or
// used as an exit code. An errno and a DOS code are values of two distinct
// types wherever a result is handed on, so that one is never taken for the
// other.
#pragma once

// An errno value the host system gave; 0 for none.
struct Errno {
  int value = 0;
  constexpr Errno() = default;
  constexpr explicit Errno(int err) : value(err) {}
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(Errno, Errno) = default;
};

// A DOS error code as the program reports it (see dos_error:: in
// platform/terminal/runtime_stop.h); 0 for none.
struct DosCode {
  int value = 0;
  constexpr DosCode() = default;
  constexpr explicit DosCode(int code) : value(code) {}
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(DosCode, DosCode) = default;
};

// The DOS code for an errno. Unknown values give 5 (access denied), so a
// raw errno never leaks out as a code.
DosCode FromErrno(Errno err);
// The same for the errno a system call has just left: the code's number.
int DosErrorFromErrno(int err);

// True for the errno values of a file system that cannot take more: no
// space, the quota reached, the file too large.
bool IsNoSpace(Errno err);
bool IsNoSpaceErrno(int err);
