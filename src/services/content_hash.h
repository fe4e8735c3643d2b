// Which files hold the same bytes: the XXH3-128 hash of a file of an area
// (the distribution's xxHash), read through file_ops under the link rule
// of OpenAreaFile, and kept in a ResultCache so that a file unchanged since
// an earlier run is not read again.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_identity.h"

class ResultCache;

// The key the hashes are kept under in a ResultCache.
inline constexpr char kContentHashKey[] = "xxh3-128";

struct ContentHashResult {
  int err = 0;           // 0, or the errno of what failed
  std::string hash;      // 32 hex digits
  off_t size = 0;        // the size the file had when it was opened
  bool from_cache = false;
};

// The hash of the file at host_path: the cache's, when it holds one for the
// file as it is now, otherwise read (read_bytes told each block read, for
// a progress line) and put into the cache. A file whose size changed while
// it was read gives EAGAIN. cache may be null. seen (when given) is the
// file as a scan of its directory has just found it, under the same link
// rule: a file the cache knows as seen is not opened at all.
ContentHashResult HashFileContent(const std::string& host_path, ResultCache* cache,
                                  const std::function<void(uint64_t)>& read_bytes,
                                  const FileIdentity* seen = nullptr);
