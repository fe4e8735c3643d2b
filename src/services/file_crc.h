// The CRC-32 that TIC files give for their files (the ZIP polynomial),
// computed with zlib's crc32 over bytes or over a file read through the
// file seam.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

uint32_t Crc32Of(std::string_view bytes);

// The CRC-32 of the file open as fd, read from its current offset to size
// bytes and no further. 0 or the errno of a failed read; EAGAIN when the
// file ends before size (it was cut short meanwhile).
int Crc32OfOpenFile(int fd, off_t size, uint32_t& crc);

struct FileCrc {
  int err = 0;  // 0, or the errno of what failed
  uint32_t crc = 0;
  uint64_t size = 0;  // the size the file had when it was opened
};

// The CRC-32 of the file at host_path, opened under the link rule of an
// area's files (a regular file only, never blocking). A file whose size
// changed while it was read gives EAGAIN.
FileCrc FileCrc32(const std::string& host_path);
