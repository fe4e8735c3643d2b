// The archive formats the program knows, as one table: the extensions a
// board names them by, which reader reads them (libarchive in the archive
// reader, or The Unarchiver's lsar and unar beside it), whether --test
// reads the files so named, and whether the catalogue finds a FILE_ID.DIZ
// or DESC.SDI in them. The archive test, the archive reader, the command
// line's help and the tests of the manual all take the formats from here.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Who reads a format.
enum class FormatReader {
  kLibarchive,  // libarchive, linked into the archive reader
  kUnarchiver,  // lsar and unar, started by the archive reader
};

// The reader libarchive opens a format with (the archive reader maps each
// to libarchive's own, and adds them in this order; this side links no
// libarchive).
enum class LibarchiveFormat {
  kNone,  // not libarchive's
  kZip,
  kSevenZip,
  kRar,  // RAR 1.5 to 4 and RAR 5
  kLha,
  kCab,
  kIso9660,
  kTar,
  kCpio,
  kAr,
  kXar,
  // A compressed stream holding no archive, read whole as one entry
  // through libarchive's decompression filters. Last: it takes any bytes.
  kCompressedStream,
};

struct ArchiveFormat {
  const char* name;  // as the texts name it: "LHA"
  // Its extensions, in the order the texts list them; "" fills the rest.
  // A format that no board names its uploads by has none: it is known by
  // its bytes alone.
  std::array<const char*, 2> extensions;
  FormatReader reader;
  LibarchiveFormat libarchive;  // kNone where the reader is The Unarchiver's
  // --test reads every file of an area whose extension is this format's.
  bool tested;
  // The catalogue finds the description an uploader packed in it. Every
  // file is looked inside whatever its name, so this says what the reader
  // can find, not which names are asked: libarchive's search opens only
  // the readers of such rows, and what it does not read goes to lsar.
  bool described;
};

// Every format, in the order the texts list them: the formats of a
// board's uploads first, in the order --test's help names them; then those
// libarchive reads that --test passes by (it chooses by name, and no board
// names its uploads so), found by their bytes when a file is catalogued.
inline constexpr ArchiveFormat kArchiveFormats[] = {
    {"ZIP", {"ZIP", ""}, FormatReader::kLibarchive, LibarchiveFormat::kZip, true, true},
    {"ARJ", {"ARJ", ""}, FormatReader::kUnarchiver, LibarchiveFormat::kNone, true, true},
    {"LHA", {"LZH", "LHA"}, FormatReader::kLibarchive, LibarchiveFormat::kLha, true, true},
    {"RAR", {"RAR", ""}, FormatReader::kLibarchive, LibarchiveFormat::kRar, true, true},
    {"ARC", {"ARC", ""}, FormatReader::kUnarchiver, LibarchiveFormat::kNone, true, true},
    {"PAK", {"PAK", ""}, FormatReader::kUnarchiver, LibarchiveFormat::kNone, true, true},
    {"ZOO", {"ZOO", ""}, FormatReader::kUnarchiver, LibarchiveFormat::kNone, true, true},
    {"7Z", {"7Z", ""}, FormatReader::kLibarchive, LibarchiveFormat::kSevenZip, true, true},
    {"CAB", {"CAB", ""}, FormatReader::kLibarchive, LibarchiveFormat::kCab, true, true},
    // A compressed stream holds one file and no FILE_ID.DIZ beside it; a
    // tar inside one is read as the tar it is.
    {"GZ", {"GZ", ""}, FormatReader::kLibarchive, LibarchiveFormat::kCompressedStream, true, false},
    {"TGZ", {"TGZ", ""}, FormatReader::kLibarchive, LibarchiveFormat::kTar, true, true},
    {"ISO", {"ISO", ""}, FormatReader::kLibarchive, LibarchiveFormat::kIso9660, false, true},
    {"TAR", {"TAR", ""}, FormatReader::kLibarchive, LibarchiveFormat::kTar, false, true},
    {"CPIO", {"", ""}, FormatReader::kLibarchive, LibarchiveFormat::kCpio, false, true},
    {"AR", {"", ""}, FormatReader::kLibarchive, LibarchiveFormat::kAr, false, true},
    {"XAR", {"", ""}, FormatReader::kLibarchive, LibarchiveFormat::kXar, false, true},
};

// The format whose extension the name has, in any letter case; null when
// none has it.
const ArchiveFormat* FormatOfName(std::string_view name);

// Whether the name's extension is that of a format --test reads.
bool HasArchiveExtension(std::string_view name);

// The extensions of the formats --test reads, as the texts list them:
// ".ZIP .ARJ ... .TGZ". (Made at compile time too, for --test's help.)
constexpr std::string TestedExtensionsText() {
  std::string text;
  for (const ArchiveFormat& format : kArchiveFormats)
    for (const char* extension : format.extensions)
      if (format.tested && *extension) {
        text += text.empty() ? "." : " .";
        text += extension;
      }
  return text;
}

// The formats only The Unarchiver's tools read, as a sentence lists them:
// "ARJ, ARC, PAK and ZOO".
constexpr std::string UnarchiverFormatsText() {
  std::size_t count = 0, listed = 0;
  for (const ArchiveFormat& format : kArchiveFormats) count += format.reader == FormatReader::kUnarchiver;
  std::string text;
  for (const ArchiveFormat& format : kArchiveFormats) {
    if (format.reader != FormatReader::kUnarchiver) continue;
    if (listed > 0) text += listed + 1 == count ? " and " : ", ";
    text += format.name;
    ++listed;
  }
  return text;
}
