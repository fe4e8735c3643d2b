// The whole of a small text file that arrives from elsewhere (a TIC, the
// area map), read through the file seam up to a limit: a regular file only,
// under the link rule of an area's files, and never in a way that blocks.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dos_codes.h"

// Reads at most limit + 1 bytes of the file at host_path into bytes, so
// that a caller sees a file over the limit as such without reading it all.
// 0 or the errno of what failed (file_ops::kNotRegularErrno for anything
// but a regular file, EACCES for a link someone else planted).
Errno ReadSmallFile(const std::string& host_path, std::size_t limit, std::string& bytes);
