#include "files/catalog_files.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "editor/description_editor.h"
#include "files/file_status.h"
#include "listing/entry_description.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos/dos_path.h"
#include "platform/terminal/colours.h"
#include "records/current_area.h"
#include "screen/dialogs.h"
#include "screen/progress_band.h"
#include "services/archive_description.h"
#include "text/format.h"

namespace {

// The name columns of the listed entries, kept up to date as entries are
// added, so each file is looked up at once however long the listing is.
// Names compare exactly, case included, as the host compares them.
class ListedNames {
 public:
  ListedNames() {
    if (ListingEmpty) return;  // the placeholder names no file
    names_.reserve(static_cast<std::size_t>(Listing.count()));
    for (int i = 1; i <= Listing.count(); ++i) Add(Listing[i].text);
  }
  bool IsListed(const Text& name) const { return names_.count(name.str()) != 0; }
  void Add(const Text& entry_line) {
    names_.insert(TrimRight(entry_line.Copy(kNameColumn, kNameWidth)).str());
  }

 private:
  std::unordered_set<std::string> names_;
};

// Puts the new line at the end of the Listing, or in place of the
// placeholder; the entry's number, or 0 when the Listing is full.
int AddEntry(const Text& line) {
  if (ListingEmpty) {
    Listing[1] = ListingEntry{line, 0};
    ListingEmpty = false;
    return 1;
  }
  if (!Listing.Append(line)) return 0;
  return Listing.count();
}

}  // namespace

void CatalogNewFiles(int16_t entry) {
  ListedNames listed;
  // Each name shows once in the DOS view, so the files accepted during the
  // run never change which of the others are listed: the search itself
  // leaves out the listed ones and measures only the rest.
  DosScanWants wants;
  wants.wanted = [&listed](std::string_view name) {
    // The area's own listing files are never offered.
    return IsAreaFile(name) && !listed.IsListed(Text(name));
  };
  // The directory is mapped once; a directory that cannot be searched ends
  // the run at once, with nothing asked.
  const MappedPath dir = MapDosPath(CurrentAreaPath.view());
  DosDirectory found;
  {
    ProgressBand band("Scanning", ProgressBand::Figure::kCount);
    wants.progress = &band;
    if (dir.error || ScanDosDirectory(dir.host, wants, found)) return;
    wants.progress = nullptr;
  }
  // One archive reader describes every file of the run.
  DescriptionRun descriptions;
  for (const DosDirEntry& file : found.files) {
    const Text name(file.name);
    if (ConfirmBox(kYellow, kBlue, "Catalog ", NameAndSizeFields(name, file.size), false) != 'Y')
      continue;
    // A file that can no longer be looked up is no file to describe: the
    // run ends as for a directory that cannot be searched, and nothing is
    // added on a guess of where the file is.
    const MappedPath mapped = MapNameIn(dir, name.view());
    if (mapped.error) return;
    const std::string& host_path = mapped.host;
    // The description its archive brings along, or the placeholder; the
    // editor then opens on it, and ESC keeps it.
    const Text line = NewEntryLine(name, file.size, ShortDate(), host_path);
    const int index = AddEntry(line);
    if (index == 0) {
      NoticeBox(CurrentAreaName, "Has Too Many Files To Add More!", entry, ShowFileStatus);
      return;
    }
    ListingChanged = true;
    listed.Add(line);
    Listing[index].text = EditDescription(line, entry, true, ShowFileStatus);
  }
}
