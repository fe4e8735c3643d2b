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
#include <vector>

#include "platform/durable/folder_walk.h"
#include "platform/file_identity.h"

class ResultCache {
 public:
  // A disabled cache (--no-cache) finds nothing and saves nothing. An
  // enabled one reads its file now, with one read, its records kept as
  // views into those bytes (nothing is allocated per record); one that
  // cannot be read is empty.
  // The folder is reached through no symbolic link another user owns
  // (WalkToFolder) and, like the file, must be owned by the running user
  // and writable by nobody else; the file must be no link. Otherwise the
  // cache is refused: from then on it is disabled, with path() empty, and
  // TakeRefusal() says why.
  ResultCache(std::string name, bool enabled);
  // What the cache holds for the file as seen and the key, or null. The
  // text lasts until the next Find or Put.
  const std::string* Find(const FileIdentity& seen, std::string_view key) const;
  const std::string* Find(const struct stat& st, std::string_view key) const {
    return Find(FileIdentity::Of(st), key);
  }
  // Keeps value for the file as seen, in place of what the cache held for
  // that file and key before.
  void Put(const FileIdentity& seen, std::string_view key, std::string value);
  void Put(const struct stat& st, std::string_view key, std::string value) {
    Put(FileIdentity::Of(st), key, std::move(value));
  }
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
  // One record as the file holds it, its texts views into bytes_.
  struct Record {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified_ns = 0;
    std::string_view key, value;
    std::string_view line;  // the whole record, its line end included
  };
  // The order the file keeps its records in: device, inode, key.
  static bool Before(const Record& a, const Record& b);
  void Load();
  // The record read for the file and key, or null.
  const Record* Read(dev_t device, ino_t inode, std::string_view key) const;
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
  std::string bytes_;            // the file as read
  std::vector<Record> records_;  // read from it, in Before's order
  // The records put this run, their keys and values owned, in the file's
  // order; each hides a read record of the same file and key.
  using AddedKey = std::tuple<dev_t, ino_t, std::string>;
  using AddedLookup = std::tuple<dev_t, ino_t, std::string_view>;
  struct AddedOrder {
    using is_transparent = void;
    static AddedLookup View(const AddedKey& k) { return {std::get<0>(k), std::get<1>(k), std::get<2>(k)}; }
    static const AddedLookup& View(const AddedLookup& k) { return k; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return View(a) < View(b);
    }
  };
  struct Added {
    off_t size = 0;
    int64_t modified_ns = 0;
    std::string value;
  };
  std::map<AddedKey, Added, AddedOrder> added_;
  mutable std::string found_;  // Find's answer
};
