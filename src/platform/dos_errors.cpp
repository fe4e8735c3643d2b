#include "platform/dos_errors.h"

#include <cerrno>

#include "platform/runtime_stop.h"

namespace {

struct ErrnoCode {
  int err;
  DosCode code;
};

constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, dos_error::kFileNotFound},
    {ENOTDIR, dos_error::kPathNotFound},
    {ENAMETOOLONG, dos_error::kPathNotFound},
    {ELOOP, dos_error::kPathNotFound},
    {EMFILE, dos_error::kTooManyOpenFiles},
    {ENFILE, dos_error::kTooManyOpenFiles},
    {EACCES, dos_error::kAccessDenied},
    {EPERM, dos_error::kAccessDenied},
    {EROFS, dos_error::kAccessDenied},
    {EEXIST, dos_error::kAccessDenied},
    {EISDIR, dos_error::kAccessDenied},
    {ETXTBSY, dos_error::kAccessDenied},
    {EBUSY, dos_error::kAccessDenied},
    {ENXIO, dos_error::kAccessDenied},  // not a regular file (file_ops::OpenRegular)
    {EBADF, dos_error::kInvalidHandle},
    {EXDEV, dos_error::kNotSameDevice},
    {ENOSPC, dos_error::kWriteFailure},
    {EDQUOT, dos_error::kWriteFailure},
    {EFBIG, dos_error::kWriteFailure},
    {EIO, dos_error::kWriteFailure},
    {ENOMEM, dos_error::kOutOfMemory},
};

}  // namespace

DosCode FromErrno(Errno err) {
  for (const ErrnoCode& entry : kErrnoCodes)
    if (entry.err == err.value) return entry.code;
  return dos_error::kAccessDenied;
}

DosCode DosErrorFromErrno(int err) { return FromErrno(Errno(err)); }

bool IsNoSpace(Errno err) {
  return err.value == ENOSPC || err.value == EDQUOT || err.value == EFBIG;
}

bool IsNoSpaceErrno(int err) { return IsNoSpace(Errno(err)); }
