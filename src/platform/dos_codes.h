// The two kinds of failure value the program hands on: an errno the host
// system gave and the DOS error code the program reports. They are distinct
// types, so that one is never taken for the other; the table between them
// is in platform/dos_errors.h.
#pragma once

#include <cerrno>

// An errno value the host system gave; 0 for none.
struct [[nodiscard]] Errno {
  int value = 0;
  constexpr Errno() = default;
  constexpr explicit Errno(int err) : value(err) {}
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(Errno, Errno) = default;
};

// The errno a system call has just left.
inline Errno LastErrno() { return Errno(errno); }

// A DOS error code as the program reports it (see dos_error:: below); 0
// for none.
struct [[nodiscard]] DosCode {
  int value = 0;
  constexpr DosCode() = default;
  constexpr explicit DosCode(int code) : value(code) {}
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(DosCode, DosCode) = default;
};

// The process exit status for a code: the command line and the run-time
// stop end with the DOS code itself.
constexpr int ExitStatus(DosCode code) { return code.value; }

// DOS run-time error codes the program reports.
namespace dos_error {
constexpr DosCode kFileNotFound{2};
constexpr DosCode kPathNotFound{3};
constexpr DosCode kTooManyOpenFiles{4};
constexpr DosCode kAccessDenied{5};
constexpr DosCode kInvalidHandle{6};
constexpr DosCode kNotSameDevice{17};
constexpr DosCode kReadPastEnd{100};
constexpr DosCode kWriteFailure{101};
constexpr DosCode kOutOfMemory{203};
}  // namespace dos_error
