// Results about files kept between runs, keyed by the file's device, inode,
// size and modification time (to the nanosecond) and a key of the caller's
// (the command line of a scanner, a format version...). Kept in
// $XDG_CACHE_HOME/orvanto/<name> (default ~/.cache/orvanto/<name>); a file
// that is damaged or of another version is ignored (and rebuilt on Save).
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

class ResultCache {
 public:
  // A disabled cache (--no-cache) finds nothing and saves nothing. An
  // enabled one reads its file now; one that cannot be read is empty.
  ResultCache(std::string name, bool enabled);
  const std::string* Find(const struct stat& st, std::string_view key) const;
  // Keeps value for the file as st describes it, in place of what the
  // cache held for that file and key before.
  void Put(const struct stat& st, std::string_view key, std::string value);
  // Writes the cache to a temporary file beside it and renames it over it
  // (through file_ops), making its directories where they are missing;
  // false when that failed (the run's results stand). Entries of files not
  // looked at this run are kept.
  bool Save();

  // The file the cache is kept in; empty when disabled or when neither
  // XDG_CACHE_HOME nor HOME names a place for it.
  const std::string& path() const { return path_; }

 private:
  // One entry per file and key: a file that changed replaces its entry.
  using FileKey = std::tuple<dev_t, ino_t, std::string>;
  struct Entry {
    off_t size = 0;
    int64_t modified_ns = 0;
    std::string value;
  };
  void Load();

  std::string path_;
  bool enabled_;
  bool changed_ = false;
  std::map<FileKey, Entry, std::less<>> entries_;
};
