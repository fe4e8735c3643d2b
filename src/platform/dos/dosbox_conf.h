// The drive map of a board that runs under DOSBox: the mount lines of the
// [autoexec] section of its configuration file ("mount C /srv/bbs",
// "mount D \"/media/cd rom\" -t cdrom -label BBSCD"), read as DOSBox reads
// them and handed to the DOS path mapping (ORVANTO_DRIVE_<letter> still wins).
#pragma once

#include "platform/dos_codes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/dos/dos_path.h"

// Whether a mount's host directory can be mounted; DOSBox mounts only a
// path that is there and is a directory.
using MountableCheck = bool (*)(const std::string& host);

// The check of a configuration loaded now: the path is there (after its
// links) and is a directory.
bool IsMountableDirectory(const std::string& host);

// The drives the configuration text mounts, in order: the section name and
// the command are matched without regard to case; "@" and "Z:\" before the
// command, double quotes around words and the options (-t TYPE, -label X,
// -freesize N, -size S, -usecd N, -ioctl, -noioctl, -aspi, ...) anywhere on
// the line are understood. "-t cdrom" makes a CD-ROM drive; an overlay
// ("-t overlay") maps nothing of its own; "mount -u X" unmounts X again; a
// letter already mounted is refused, as DOSBox refuses it. A host path
// "~" or "~/..." is taken from $HOME, "~user" or "~user/..." from that
// user's home, a relative one from conf_dir. A mount fails, and leaves its
// letter to a later line, when its home is not known ($HOME unset or
// empty, no such user) or `mountable` (when given) refuses the directory.
// Lines DOSBox would not accept (no drive, no path) map nothing. A mount
// line that holds a NUL byte is a fault of the whole text: no drives, and
// its number (from 1) in *nul_line when given.
std::vector<DriveMount> ParseDosboxConf(std::string_view text, const std::string& conf_dir,
                                        int* nul_line = nullptr,
                                        MountableCheck mountable = nullptr);

// A configuration is a few kilobytes; a larger file is not read at all.
constexpr std::size_t kDosboxConfMaxBytes = 1024 * 1024;

// Reads the configuration file (a host path) and makes its drives the
// mounted drives of the DOS path mapping, in place of any mounted before;
// a mount whose host path is not a directory now fails, as it would in
// DOSBox started now.
// None on success (also when it mounts nothing), otherwise the DOS code and
// `error` set to what failed, for a report that names the file after it:
// 2 no such file, 3 no such directory, 5 not a regular file or not readable
// ("cannot open DOSBox configuration", "cannot read ..."), 5 also for a
// file refused ("DOSBox configuration larger than 1 MB", "NUL byte in mount
// line <n> of DOSBox configuration"). The map is then left as it was.
DosCode LoadDosboxConf(const std::string& path, std::string& error);

// Maps the drives of the DOSBox configuration that ORVANTO_DOSBOX_CONF
// names, when it is set and not empty. None when it is not set or was read;
// otherwise the DOS code of LoadDosboxConf, `error` what failed and
// `host_path` the file as an absolute path, the map left as it was.
DosCode LoadDosboxConfOfEnvironment(std::string& error, std::string& host_path);

// The same for the DOS program's start: a configuration that cannot be
// read is the run-time stop, before anything is drawn.
void LoadDosboxConfFromEnvironment();
