// The backup a rewrite leaves (SFFILES.BAK): made in one step by a hard
// link, or a copy where the file system has none, renamed over the old
// backup; and the file a rewrite replaces where its name is a symbolic
// link, so that the link keeps working.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <string>

#include "platform/dos_codes.h"
#include "platform/durable/file_copies.h"

enum class BackupFailure { kNone, kLink, kCopy, kRename };

// Makes backup_host the file now at file_host in one step: a hard link (or,
// on a file system without links, a copy with the file's permissions,
// forced to disk) under a temporary name beside the backup, renamed over
// it. Where the two names already are one file nothing is done. errno_out
// holds the errno of a failure, and copy_failure, for kCopy, which part of
// the copy failed; the temporary name is never left behind.
// backup_seen_absent: the caller has just seen that there is no backup
// (and holds the directory's lock), so it is not looked for first.
BackupFailure MakeBackup(const std::string& file_host, const std::string& backup_host,
                         Errno& errno_out, CopyFailure& copy_failure,
                         bool backup_seen_absent = false);
// Where file_host and backup_host are one file (a rewrite was interrupted
// between its two renames), gives the backup a copy of its own, so that
// the file can be appended to without changing its backup.
BackupFailure SeparateBackup(const std::string& file_host, const std::string& backup_host,
                             Errno& errno_out, CopyFailure& copy_failure);

// True when both names exist and are one file.
bool SameFile(const std::string& a, const std::string& b);

// The file a rewrite of host_path replaces: host_path itself, or, when it
// is a symbolic link, the name it leads to (followed link by link), so the
// rewrite happens in the target's directory and the link keeps working. A
// link that may not be followed (file_ops::LinkMayBeFollowed: one of
// another user's that is not its directory's owner's, or that leads to a
// file which is not its owner's or is not there) is refused with EACCES.
// None or an errno.
Errno ResolveRewriteTarget(const std::string& host_path, std::string& target);
