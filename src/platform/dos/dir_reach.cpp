#include "platform/dos/dir_reach.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_path.h"
#include "platform/seam/file_ops.h"

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool HasDriveLetter(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return false;
  char letter = UpperAscii(dos_path[0]);
  return letter >= 'A' && letter <= 'Z';
}

// What an errno says of a directory that could not be opened.
DirectoryReach::Kind KindOf(Errno error_number) {
  if (error_number == Errno(ENOENT)) return DirectoryReach::Kind::kMissing;
  if (error_number == Errno(ENOTDIR)) return DirectoryReach::Kind::kNotDirectory;
  return DirectoryReach::Kind::kUnreadable;
}

}  // namespace

DirectoryReach ReachDosDirectory(std::string_view dos_dir) {
  DirectoryReach reach;
  if (HasDriveLetter(dos_dir) && DriveDirectory(dos_dir[0]).empty()) {
    reach.kind = DirectoryReach::Kind::kUnmappedDrive;
    reach.drive = UpperAscii(dos_dir[0]);
    return reach;
  }
  MappedPath mapped = MapDosPath(dos_dir);
  reach.host = mapped.host.empty() ? "." : mapped.host;
  if (mapped.error) {
    // The way ends above the directory, at reach.host: missing, no
    // directory, or one whose names could not be read for the lookup.
    struct stat st;
    if (file_ops::Stat(reach.host.c_str(), &st) != 0) {
      reach.error_number = Errno(errno);
      reach.kind = KindOf(reach.error_number);
    } else if (!S_ISDIR(st.st_mode)) {
      reach.kind = DirectoryReach::Kind::kNotDirectory;
    } else {
      reach.kind = DirectoryReach::Kind::kUnreadable;
      reach.error_number = Errno(EACCES);
    }
    return reach;
  }
  // Its names must be readable and its files reachable: read and search.
  int fd = file_ops::Open(reach.host.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    reach.error_number = Errno(errno);
    reach.kind = KindOf(reach.error_number);
    return reach;
  }
  file_ops::Close(fd);
  if (file_ops::Access(reach.host.c_str(), X_OK) != 0) {
    reach.error_number = Errno(errno);
    reach.kind = DirectoryReach::Kind::kUnreadable;
  }
  return reach;
}

std::string ReachProblem(const DirectoryReach& reach) {
  using Kind = DirectoryReach::Kind;
  switch (reach.kind) {
    case Kind::kReached:
      return std::string();
    case Kind::kUnmappedDrive: {
      std::string drive(1, reach.drive);
      return "drive " + drive + ": is mapped by neither ORVANTO_DRIVE_" + drive +
             " nor a DOSBox mount";
    }
    case Kind::kMissing:
      return AbsoluteHostPath(reach.host) + ": no such directory";
    case Kind::kNotDirectory:
      return AbsoluteHostPath(reach.host) + ": not a directory";
    case Kind::kUnreadable:
      return AbsoluteHostPath(reach.host) + ": cannot be read (" +
             std::strerror(reach.error_number.value) + ")";
  }
  return std::string();
}
