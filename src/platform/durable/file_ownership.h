// The owners and permissions every file the program creates or rewrites
// gets: a new file the directory's group (and, running as root, its owner),
// a replacement those of the file it replaces.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/dos_codes.h"

struct ReadStamp;

// The rule for a file the program creates: mode 0666 less the umask (as
// file_ops::Open creates it) and the group of its directory; when running
// as root also the directory's owner, so the host, running as its own
// user, can go on writing it. A change of owner the system refuses (EPERM)
// is no failure: the file then stays ours. None or an errno.
Errno GiveNewFileOwnership(int fd, const std::string& host_path);
// The same for a file made in the folder whose status is folder.
Errno GiveNewFileOwnershipIn(const struct stat& folder, int fd);

// The rule for a file that replaces old_host: its permissions, group and,
// where the system lets us, owner. None or an errno; a refused change of
// owner or group (EPERM) is no failure.
Errno KeepOwnershipOf(const std::string& old_host, int new_fd);
// The same with the owner, group and permissions a stamp took of the file.
Errno KeepOwnershipOf(const ReadStamp& old_file, int new_fd);
// The same with the status of the file replaced.
Errno KeepOwnershipOf(const struct stat& old_file, int new_fd);

// Creates host_path exclusively (O_CREAT | O_EXCL, never over anything) for
// writing, with the new-file rule (mode, when given, in place of 0666, less
// the umask as well); the descriptor, or -1 with errno set (the file is not
// left behind when its owners cannot be set).
int CreateNewFile(const std::string& host_path, mode_t mode = 0666);
