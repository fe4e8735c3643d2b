/*
 * Reads an area's listing and its directory for the command line, and words what is wrong with
 * them. ReadAreaListingInto hands the lines to a sink and returns how the read went;
 * ReadAreaListing gathers both in one object. A missing, irregular or refused listing comes back
 * as a result for the caller to check, while other failures go to the reader's Stop. ScanDirectory
 * makes the scan that AreaFile later looks names up in.
 */
#include "listing/area_scan.h"

#include <cstring>

#include "listing/entry_file.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/byte_scan.h"
#include "platform/cp437.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/dos_path.h"
#include "platform/seam/file_ops.h"
#include "platform/runtime_stop.h"
#include "platform/visible_text.h"
#include "records/area_table.h"
#include "text/format.h"


AreaListingRead ReadAreaListingInto(int area_index, ListingLineSink& lines) {
  AreaListingRead read;
  Text name = ListingFileName(area_index);
  TextReader reader;
  if (DosCode e = reader.Open(name.view())) {
    if (e == dos_error::kFileNotFound || e == dos_error::kPathNotFound) return read;
    // present stays false here too, so a caller has to look at not_regular to tell this from a
    // missing listing. The test must come before Stop, which would end the run.
    if (reader.not_regular()) {
      read.not_regular = true;
      return read;
    }
    reader.Stop(e, "cannot open");
  }
  read.present = true;
  if (DosCode e = ReadListing(reader, lines, read.refused, read.read_as))
    reader.Stop(e, "cannot read");
  if (DosCode e = reader.Close()) reader.Stop(e, "cannot close");
  return read;
}

AreaListing ReadAreaListing(int area_index, std::size_t keep_dropped) {
  AreaListing lines;
  lines.keep_dropped = keep_dropped;
  // lines is both the sink and the place for the result. The cast assigns only the AreaListingRead
  // part, leaving the lines just gathered untouched; keep_dropped is set before, as it governs
  // what is kept during the read.
  static_cast<AreaListingRead&>(lines) = ReadAreaListingInto(area_index, lines);
  return lines;
}

std::string RefusalText(ListingRefusal refused) {
  switch (refused) {
    case ListingRefusal::kNone:
      break;
    case ListingRefusal::kTooManyEntries:
      return "holds more than " + std::to_string(ListingTable::kCapacity) + " entries";
    case ListingRefusal::kTooLarge:
      return std::string("is larger than ") + kMostListingSize;
  }
  return std::string();
}

const DosDirEntry* AreaFile(const DirectoryScan& scan, const Text& name) {
  return IsAreaFileName(name) ? scan.Find(name.view()) : nullptr;
}

DirectoryScan ScanDirectory(const std::string& host_directory) {
  DirectoryScan scan;
  DosScanWants wants;
  wants.area_files_only = wants.hidden = true;
  scan.error = ScanDosDirectory(host_directory, wants, scan).value;
  // The scan's errno decides: 0 means readable, so an empty directory differs from one that could
  // not be read.
  scan.readable = scan.error == 0;
  return scan;
}

std::string VisibleText(std::string_view text) {
  // Printable ASCII shows as it is in every locale: the locale is not
  // loaded for it.
  if (PrintableRun(text.data(), text.size()) == text.size()) return std::string(text);
  // A command's run has one locale: asked once, not for every finding.
  static const bool utf8 = LocaleIsUtf8();
  // This is the three-argument overload from platform/visible_text.h, not a call to itself.
  return VisibleText(text, TextOrigin::kDos, utf8);
}

std::string UnreadableDetail(const std::string& host_path, int error) {
  static const bool utf8 = LocaleIsUtf8();
  // The origin is kHost, since a host path is not DOS text; an empty path stands for the current
  // directory.
  return VisibleText(AbsoluteHostPath(host_path.empty() ? "." : host_path) + ": cannot be read (" +
                         std::strerror(error) + ")",
                     TextOrigin::kHost, utf8);
}
