// Which file a look at it found, and in what state: its device and inode,
// its size and when its bytes last changed, to the nanosecond. What the
// results kept about a file are keyed on, in 32 bytes where a struct stat
// takes 144, so that a directory scan of many thousand files keeps it for
// each of them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified_ns = 0;

  static FileIdentity Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
