// A folder reached from its path without following a symbolic link that
// anyone but the running user (or root) owns, and held open, so that the
// work in it is done relative to the folder itself: a name along the path
// changed afterwards changes nothing. For the files the program keeps for
// itself (its caches) and the files the operator names (--output).
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/dos_codes.h"

class Folder;
Errno WalkToFolder(const std::string& path, bool make_missing, Folder& folder,
                 std::string* foreign_link);
Errno WalkToFile(const std::string& path, Folder& folder, std::string& name,
               std::string* foreign_link);

class Folder {
 public:
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  ~Folder();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The folder's path as the walk reached it, ending in '/' ("" for the
  // current directory): for messages and the names of temporary files.
  const std::string& path() const { return path_; }
  // Its status, taken once it was open.
  const struct stat& status() const { return status_; }

 private:
  friend Errno WalkToFolder(const std::string&, bool, Folder&, std::string*);
  friend Errno WalkToFile(const std::string&, Folder&, std::string&, std::string*);
  // Takes over fd (the folder reached, open for reading) and its path;
  // None or an errno of its status (fd is then closed).
  Errno Take(int fd, std::string path);
  int fd_ = -1;
  std::string path_;
  struct stat status_ = {};
};

// The walk's rule for a symbolic link: it is followed when its owner is the
// effective user or root, who could write wherever it leads anyway.
bool LinkIsTrusted(const struct stat& link_st);

// Opens the folder path names (absolute, or relative to the current
// directory), following only trusted links, in every component. With
// make_missing a folder missing on the way is made, mode 0700 (less the
// umask). None or an errno: EACCES for a link another user owns, whose path
// then goes to foreign_link (when given).
Errno WalkToFolder(const std::string& path, bool make_missing, Folder& folder,
                 std::string* foreign_link = nullptr);

// Opens the folder that holds the file path names, under the same rule for
// every link on the way, the file's own name included: name receives the
// name in folder at which the links end (a file, something else, or
// nothing yet). None or an errno as for WalkToFolder; EISDIR for a path that
// names no file ("/", "..").
Errno WalkToFile(const std::string& path, Folder& folder, std::string& name,
               std::string* foreign_link = nullptr);

// The folder's ownership as the caches need it: owned by the effective user
// and writable by nobody else.
bool OwnedAndPrivate(const struct stat& st);
