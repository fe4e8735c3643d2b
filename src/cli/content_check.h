// The content half of --check: which files of the areas checked hold the
// same bytes as another (equal size, equal XXH3-128 hash), across areas and
// within one. Only files of a size that occurs more than once are read,
// and a file hashed on an earlier run, unchanged since, is not read again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

// A file of an area, in the order the check comes to them (area order,
// then name order).
struct ContentCandidate {
  int area = 0;           // its number
  std::string name;       // its DOS name
  uint64_t size = 0;
  std::string host_path;  // where it is read
  struct stat status {};  // as the directory scan found it (DosDirEntry::status)
};

// A further copy, and the first copy in the check's order.
struct SameContent {
  int area = 0;
  std::string name;
  int first_area = 0;
  std::string first_name;
};

// A file that was to be compared but could not be read: whether it is a
// copy is not known.
struct UnreadableFile {
  int area = 0;
  std::string name;
  std::string host_path;
  int error = 0;  // the errno of what failed
};

// The further copies, in the order of the candidates. Empty files are
// never told apart and not reported; a file that is gone or changes while
// it is read is left out, and one that cannot be read goes to unreadable
// (when given; in the order of the candidates). use_cache: the hashes of
// earlier runs are used and this run's kept (--no-cache: neither). While it
// reads it keeps a progress line on standard error when that is a terminal.
std::vector<SameContent> FindSameContent(const std::vector<ContentCandidate>& files,
                                         bool use_cache,
                                         std::vector<UnreadableFile>* unreadable = nullptr);
