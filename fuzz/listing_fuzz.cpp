// Fuzz target for the readers of the host's files: the listing reader and
// the entry keys, the listing rewrite read back, and the record readers.
// The first input byte chooses which reader the rest is fed to. The target
// works in a folder of its own, so give it corpus folders as absolute paths.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "listing/entry_line.h"
#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "listing/listing_save.h"
#include "listing/sort/listing_sort.h"
#include "listing/sort/sort_keys.h"
#include "platform/dos/dos_file.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"
#include "records/node_record.h"
#include "records/record_fields.h"
#include "records/system_record.h"

namespace {

struct Stopped : std::runtime_error {
  Stopped() : std::runtime_error("run-time stop") {}
};

[[noreturn]] void Throw(int, const std::string&) { throw Stopped(); }

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// A folder of its own, current for the whole run.
void EnterWorkFolder() {
  static bool done = false;
  if (done) return;
  char pattern[] = "/tmp/orvanto-fuzz-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
  SetProgramEndHook(Throw);
  done = true;
}

void Put(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::vector<std::string> ReadEntries(std::vector<Text>* header) {
  TextReader reader;
  Check(!reader.Open("SFFILES.BBS"), "open");
  Listing.Clear();
  bool too_many = false;
  ListingTableLines read(Listing, header);
  ReadStamp stamp;
  Check(!ReadListing(reader, read, too_many, stamp), "read");
  static_cast<void>(reader.Close());
  std::vector<std::string> lines;
  for (int i = 1; i <= Listing.count(); ++i) lines.push_back(Listing[i].text.str());
  return lines;
}

void FuzzListing(const uint8_t* data, size_t size) {
  Put("SFFILES.BBS", data, size);
  std::vector<Text> header;
  std::vector<std::string> entries = ReadEntries(&header);
  Check(!header.empty() || !entries.empty(), "at least one line");
  for (const Text& line : header) {
    Check(line.size() <= 255, "header cut");
    Check(line.view().find('\r') == std::string_view::npos, "no CR in a line");
  }
  for (const std::string& line : entries) {
    Check(IsEntryLine(line), "entry test");
    Check(line.size() <= 255, "entry cut");
  }
  int count = Listing.count();
  if (count >= 1) {
    SortBySize(Listing, count);
    for (int i = 2; i <= count; ++i)
      Check(SizeValue(Listing[i - 1].text.Copy(13, 9)) <= SizeValue(Listing[i].text.Copy(13, 9)),
            "size order");
    SortByNameQuietly(Listing, count);
    for (int i = 2; i <= count; ++i)
      Check(CompareLines(Listing[i - 1].text, Listing[i].text) <= 0, "name order");
    Check(CompareLines(Listing[1].text, Listing[1].text) == 0, "equal lines");
  }
  // A rewrite read back gives the same header and the same entries.
  std::vector<std::string> sorted;
  for (int i = 1; i <= count; ++i) sorted.push_back(Listing[i].text.str());
  ListingEmpty = count == 0;
  SaveListing("", 1, false);
  std::vector<Text> header_again;
  Check(ReadEntries(&header_again) == sorted, "entries survive a save");
  Check(header_again == header, "header survives a save");
}

void FuzzRecords(const uint8_t* data, size_t size) {
  Put("SFFAREA.DAT", data, size);
  Put("sfnode.dat", data, size);
  Put("SFSYSTEM.DAT", data, size);
  Put("CONFS.DAT", data, size > 8 ? 8 : size);
  try {
    ReadNodeRecord();
    Check(SystemDirectory.size() <= 28 && CdRomListDirectory.size() <= 28, "node cut");
    DescriptionLineCount();
    Check(SysopName().size() <= 31, "sysop cut");
  } catch (const Stopped&) {
    Check(size < 256, "stop on a full record");
  }
  try {
    LoadAreaTable();
    Check(AreaTable.size() == size / 256, "one area per record");
    for (std::size_t i = 0; i < AreaTable.size(); ++i) {
      Check(AreaTable[i].path.size() <= 60 && AreaNameTable[i].size() <= 60, "area cut");
      ListingFileName(static_cast<int>(i));
    }
  } catch (const Stopped&) {
    Check(size < 256, "stop on a full record");
  }
  FreeAreaTable();
}

void FuzzKeys(const uint8_t* data, size_t size) {
  Text text(std::string_view(reinterpret_cast<const char*>(data), size));
  SizeValue(text);
  DateValue(text);
  TextToNumber(text);
  IsEntryLine(text);
  Check(CompareLines(text, text) == 0, "self compare");
  uint64_t n = 0;
  for (size_t i = 0; i < size && i < 8; ++i) n = n << 8 | data[i];
  Text field = SizeFieldText(n);
  Check(field.size() == 9, "size field width");
  // Up to the largest compact form (99999999G) the field never says less.
  if (n <= 99'999'999ull << 30) Check(SizeValue(field) >= static_cast<int64_t>(n), "size field value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterWorkFolder();
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: FuzzListing(data + 1, size - 1); break;
    case 1: FuzzRecords(data + 1, size - 1); break;
    default: FuzzKeys(data + 1, size - 1); break;
  }
  return 0;
}
