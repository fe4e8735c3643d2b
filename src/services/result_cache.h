// Results about files kept between runs, keyed by the file's device, inode,
// size and modification time (to the nanosecond) and a key of the caller's
// (the command line of a scanner, a format version...). Kept in
// $XDG_CACHE_HOME/orvanto/<name> (default ~/.cache/orvanto/<name>); a file
// that is damaged or of another version is ignored (and rebuilt on Save).
// A folder or file there that is not the running user's alone is never
// read or written: the run goes on without the cache.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/durable/folder_walk.h"

class ResultCache {
 public:
  // A disabled cache (--no-cache) finds nothing and saves nothing. An
  // enabled one reads its file now; one that cannot be read is empty.
  // The folder is reached through no symbolic link another user owns
  // (WalkToFolder) and, like the file, must be owned by the running user
  // and writable by nobody else; the file must be no link. Otherwise the
  // cache is refused: from then on it is disabled, with path() empty, and
  // TakeRefusal() says why.
  ResultCache(std::string name, bool enabled);
  const std::string* Find(const struct stat& st, std::string_view key) const;
  // Keeps value for the file as st describes it, in place of what the
  // cache held for that file and key before.
  void Put(const struct stat& st, std::string_view key, std::string value);
  // Writes the cache to a temporary file beside it and renames it over it
  // (ReplaceFileIn, which first removes the stale temporary files a killed
  // save left there), making its folders (mode 0700) where they are
  // missing; false when that failed (the run's results stand) or the cache
  // was refused now. Entries of files not looked at this run are kept.
  bool Save();

  // The file the cache is kept in; empty when disabled, refused, or when
  // neither XDG_CACHE_HOME nor HOME names a place for it.
  const std::string& path() const { return path_; }

  // Why the cache was refused, naming the file or folder ("/root/.cache/
  // orvanto belongs to another user"), the first time it is asked after
  // the refusal; empty otherwise, so that the run says it once.
  std::string TakeRefusal();

 private:
  // One entry per file and key: a file that changed replaces its entry.
  using FileKey = std::tuple<dev_t, ino_t, std::string>;
  struct Entry {
    off_t size = 0;
    int64_t modified_ns = 0;
    std::string value;
  };
  void Load();
  // Opens the cache's folder (making it, with make_missing) and checks it
  // and the file in it; false when it is missing or cannot be opened, or
  // the cache has been refused.
  bool OpenFolder(bool make_missing);
  bool Refuse(std::string why);

  std::string path_;
  std::string folder_path_;  // the cache's folder, ending in '/'
  std::string name_;
  Folder folder_;
  std::string refusal_;
  bool enabled_;
  bool changed_ = false;
  std::map<FileKey, Entry, std::less<>> entries_;
};
