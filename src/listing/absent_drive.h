// An area that looks as a drive that is not there looks: it lists files,
// none of them is there, and its directory holds no file at all or is a
// mount point nothing is mounted on. A purge (or OFFLINE marks) on its
// word would take every entry away, so the commands that would leave such
// an area alone and say why, and the check says so once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "listing/area_scan.h"
#include "platform/dos/dos_path.h"
#include "platform/text.h"

// Whether the area's entries (as read) and its directory (as scanned, on
// the host at dir) look so.
bool LooksUnmounted(const std::vector<std::string_view>& entries, const DirectoryScan& scan,
                    const std::string& host_dir);
bool LooksUnmounted(const std::vector<Text>& entries, const DirectoryScan& scan,
                    const std::string& host_dir);

// Whether the directory holds any file beside the listing's own: a name DOS
// cannot show, a link, a kept folder count too.
bool HoldsAnyFile(const std::string& host_dir);

// Whether the directory lies on its parent's file system where it should
// not: the system's table of mounts (/etc/fstab) names it, or an ancestor
// of it, as a mount point; or the journal last saw the files of the
// directory on another file system than the one it lies on now.
bool NothingMountedOn(const std::string& host_dir);

// "none of its 3 files is there; is its drive mounted?"
std::string UnmountedText(std::size_t files);

// For tests: the table of mounts read in place of /etc/fstab.
void SetExpectedMountsFile(const std::string& path);
