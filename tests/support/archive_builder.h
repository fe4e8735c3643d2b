// Small archives written at run time with libarchive's writer, for the
// tests that look inside uploads for their descriptions.
//
//   WriteArchive(path, "zip", {{"FILE_ID.DIZ", "A game\r\n"}, {"GAME.EXE", "MZ"}});
//   WriteArchive(path, "pax", members, {.filter = "gzip"});
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ArchiveMember {
  std::string name;  // path inside the archive ("SUB/FILE_ID.DIZ")
  std::string bytes;
  bool directory = false;
};

struct ArchiveOptions {
  std::string filter;      // libarchive filter name ("gzip", "xz"), empty for none
  std::string options;     // libarchive write options ("zip:compression=store")
  std::string passphrase;  // for encrypting formats
};

// Writes the archive in libarchive's format `format` ("zip", "7zip", "pax",
// "ustar", "cpio", "iso9660", ...). False, with the reason in *why, when
// this libarchive cannot write it so (the caller skips its test then).
bool WriteArchive(const std::string& host_path, const std::string& format,
                  const std::vector<ArchiveMember>& members, const ArchiveOptions& options = {},
                  std::string* why = nullptr);

// The DOS-era formats, in their stored (uncompressed) methods, written byte
// by byte: ARC (also what PAK reads), ZOO 2.10 and LHA level 0 ("-lh0-").
// Each entry carries its CRC-16 and the date 1996-05-17 12:00.
std::string StoredArcBytes(const std::vector<ArchiveMember>& members);
std::string StoredZooBytes(const std::vector<ArchiveMember>& members);
std::string StoredLzhBytes(const std::vector<ArchiveMember>& members);

// RAR 4 and MS-CAB, in their stored methods, written byte by byte: no
// program here writes either (rar is not free software; neither libarchive
// nor 7z writes them). Each entry carries its CRC-32 (RAR) and the date
// 1996-05-17 12:00; the CAB's blocks carry no checksum, which the format
// allows.
std::string StoredRarBytes(const std::vector<ArchiveMember>& members);
std::string StoredCabBytes(const std::vector<ArchiveMember>& members);

// The bytes of one gzip member holding data and then `zeros` zero bytes,
// compressed a block at a time: a bomb of gigabytes takes kilobytes to
// build and no more memory.
std::string GzipBytes(std::string_view data, uint64_t zeros = 0);

// Writes the archive with an archiver program of the system: the members
// go to a scratch folder, then `program args... ARCHIVE NAMES...` runs in
// it with no shell. arj: {"/usr/bin/arj", {"a", "-y"}}, with a password
// {"a", "-y", "-gSECRET"}; 7z: {"/usr/bin/7z", {"a", "-bd"}}. False, with
// the reason in *why, when the program is not there or fails.
bool WriteWithArchiver(const std::string& host_path, const std::string& program,
                       const std::vector<std::string>& args,
                       const std::vector<ArchiveMember>& members, std::string* why = nullptr);

// One archive of each format a board of the 1990s holds, written into dir
// (a host path): ARJ (by arj), ARC, PAK and ZOO (stored, byte by byte), LZH
// ("-lh0-"), 7z (by 7z) and tar.gz, each with a FILE_ID.DIZ in another
// letter case, a DESC.SDI, or no description; with the description each
// gives a new entry (its lines joined by the description separator, or
// the placeholder). Empty, with the reason in *why, when an archiver is
// missing.
struct DescribedArchive {
  std::string name;         // upper-case DOS name
  std::string description;  // as the catalogue writes it
};
std::vector<DescribedArchive> WriteDescribedArchives(const std::string& dir, std::string* why = nullptr);
