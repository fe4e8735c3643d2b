// Small archives written at run time with libarchive's writer, for the
// tests that look inside uploads for their descriptions.
//
//   WriteArchive(path, "zip", {{"FILE_ID.DIZ", "A game\r\n"}, {"GAME.EXE", "MZ"}});
//   WriteArchive(path, "pax", members, {.filter = "gzip"});
#pragma once

#include <string>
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
