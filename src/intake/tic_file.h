// The TIC file that travels beside each file of a file echo (FTS-5006, with
// the keywords FSC-0087 adds): its bytes read into the fields a tosser uses.
// Values keep their bytes as sent (code page 437, control bytes and all);
// making them visible is the business of whoever prints them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_codes.h"

// A TIC is a few hundred bytes; a larger one is no TIC a tosser takes.
constexpr std::size_t kTicMaxBytes = 64 * 1024;

// The reason word of a TIC that cannot be read.
inline constexpr char kTicUnreadable[] = "unreadable";

struct TicFile {
  std::string area;                   // Area: the file echo's tag
  std::string file;                   // File: the name of the file it comes with
  std::string desc;                   // Desc: the first one, one line ("" when none)
  std::vector<std::string> ldesc;     // Ldesc: each one line of the long description
  uint32_t crc = 0;                   // Crc: the CRC-32 of the file
  std::optional<uint64_t> size;       // Size, when given
  std::vector<std::string> replaces;  // Replaces: names, DOS wildcards allowed, in order
  std::optional<std::string> pw;      // Pw, when given

  // Read and not needed by a leaf system; the first of each is kept.
  std::string lfile;  // Lfile, else Fullname: the long name
  std::string origin, from, to, magic, date, created;
  std::vector<std::string> path, seenby;
};

struct TicReading {
  std::optional<TicFile> tic;  // set when the bytes are a TIC
  // Otherwise why not, for "unreadable: <detail>": "larger than 64 KiB",
  // "NUL byte in line 3", "no Area", "Crc is not a CRC-32 in hex", ... It
  // never quotes the TIC's bytes.
  std::string detail;
};

// Reads a TIC from its bytes. A TIC over kTicMaxBytes or holding a NUL
// byte anywhere is unreadable. Lines end in LF, a CR before it dropped; a
// Ctrl-Z ends the text, as in every DOS text. On each line the keyword
// (any letter case, blanks before it skipped) runs to the first space or
// tab, and the value starts after that run of blanks; trailing blanks are
// no part of a value. Unknown keywords are passed over. Area, File and Crc
// are required (an empty value counts as none). Crc is hex in any case,
// with or without leading zeros; Size is decimal. A keyword the tosser
// acts on (Area, File, Crc, Size, Pw) given twice with different values
// makes the TIC unreadable, since either could be the one meant; the
// others keep their first value. An Ldesc without a value is an empty line
// of the description.
TicReading ReadTicFile(std::string_view bytes);

// Reads the file at host_path (through the file seam, a regular file only,
// under the link rule of an area's files, never blocking) into bytes: at
// most kTicMaxBytes + 1 of them, so that a larger TIC is known as such
// without reading it all. 0 or the errno of what failed.
Errno ReadTicBytes(const std::string& host_path, std::string& bytes);
