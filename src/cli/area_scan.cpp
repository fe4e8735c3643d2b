#include "cli/area_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "listing/entry_file.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/cp437.h"
#include "platform/dos_file.h"
#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/runtime_stop.h"
#include "platform/visible_text.h"
#include "records/area_table.h"
#include "screen/format.h"


AreaListing ReadAreaListing(int area_index) {
  AreaListing lines;
  Text name = ListingFileName(area_index);
  TextReader reader;
  if (int e = reader.Open(name.view())) {
    if (e == dos_error::kFileNotFound || e == dos_error::kPathNotFound) return lines;
    if (reader.not_regular()) {
      lines.not_regular = true;
      return lines;
    }
    reader.Stop(e, "cannot open");
  }
  lines.present = true;
  if (int e = ReadListing(reader, lines, lines.too_many, lines.read_as))
    reader.Stop(e, "cannot read");
  if (int e = reader.Close()) reader.Stop(e, "cannot close");
  return lines;
}

const DirectoryScan::File* DirectoryScan::Find(std::string_view name) const {
  std::string up = UpperDosName(name);
  auto it = std::lower_bound(dos_files.begin(), dos_files.end(), up,
                             [](const File& f, const std::string& n) { return f.name < n; });
  return it != dos_files.end() && it->name == up ? &*it : nullptr;
}

const DirectoryScan::File* AreaFile(const DirectoryScan& scan, const Text& name) {
  return IsAreaFileName(name) ? scan.Find(name.view()) : nullptr;
}

DirectoryScan ScanDirectory(const std::string& host_directory) {
  DirectoryScan scan;
  DIR* d = opendir(host_directory.empty() ? "." : host_directory.c_str());
  if (d == nullptr) return scan;
  scan.readable = true;
  // Upper-case name -> host name; the smallest host spelling is the one a
  // lookup by that name finds.
  std::map<std::string, std::string> names;
  const int dir_fd = dirfd(d);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!IsDosName(name)) {
      struct stat st;
      if (file_ops::StatAreaFileAt(dir_fd, host_directory, name.c_str(), &st) == 0 &&
          S_ISREG(st.st_mode))
        scan.hidden.push_back(name);
      continue;
    }
    auto [it, added] = names.emplace(UpperDosName(name), name);
    if (!added && name < it->second) it->second = name;
  }
  for (const auto& [up, host_name] : names) {
    struct stat st;
    if (file_ops::StatAreaFileAt(dir_fd, host_directory, host_name.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    bool writable = faccessat(dir_fd, host_name.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
    scan.dos_files.push_back({up, static_cast<uint64_t>(st.st_size), writable});
  }
  closedir(d);
  std::sort(scan.hidden.begin(), scan.hidden.end());
  return scan;
}

std::string VisibleText(std::string_view text) {
  return VisibleText(text, TextOrigin::kDos, LocaleIsUtf8());
}
