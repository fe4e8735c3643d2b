/*
 * Turns areas' listings into the text or JSON of the file lists and of search hits.
 * ReadListedAreas lends one area's entry lines at a time to a callback, which hands them to an
 * AreaListWriter or a HitWriter. Both writers gather their output in out_, JSON going through
 * json_ into the same buffer, and Drain empties it along the way. The constructor opens the JSON
 * object and array that Finish closes, so Finish comes once, after the last Add. Entries are views
 * into text the reader reuses for the next area, so neither writer may rely on them after Add
 * returns.
 */
#include "cli/lists/area_lists.h"

#include <charconv>
#include <cstdio>

#include "cli/lists/entry_json.h"
#include "listing/area_batch.h"
#include "listing/area_scan.h"
#include "listing/entry_fields.h"
#include "listing/entry_line.h"
#include "listing/entry_file.h"
#include "listing/listing.h"
#include "listing/read/listing_file.h"
#include "platform/calendar.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/dos/dos_name.h"
#include "platform/visible_text.h"
#include "records/area_reach.h"
#include "records/area_table.h"

namespace {

// Further description lines start under the first, in column 34.
constexpr std::size_t kIndent = kDescriptionColumn - 1;

// A count with comma groups: 10,000,000.
std::string Grouped(int64_t value) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const std::string_view all(digits, static_cast<std::size_t>(end - digits));
  std::string out;
  // The first group takes the digits left over by threes, or three when none are: 1234567 has 7
  // digits, so 1, then 234 and 567. Counts must not be negative, as a minus sign would pass for a
  // digit.
  const std::size_t first = all.size() % 3 == 0 ? 3 : all.size() % 3;
  out.append(all.substr(0, first));
  for (std::size_t i = first; i < all.size(); i += 3) {
    out += ',';
    out.append(all.substr(i, 3));
  }
  return out;
}

std::string Counted(int64_t count, const char* one, const char* many) {
  return Grouped(count) + " " + (count == 1 ? one : many);
}

std::string_view TrimmedRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// With nothing made, put is not called, even when at_least is 0. The buffer is emptied whatever
// put answers, so a failed block is not offered again and the caller has to keep the code.
DosCode DrainMade(TextOut& out, std::size_t at_least,
                  const std::function<DosCode(std::string_view)>& put) {
  if (out.empty() || out.size() < at_least) return {};
  const DosCode e = put(out.view());
  out.clear();
  return e;
}

void CountMembers(JsonWriter& json, int64_t files, int64_t bytes, int64_t offline) {
  json.Key("files");
  json.Number(files);
  json.Key("bytes");
  json.Number(bytes);
  json.Key("offline");
  json.Number(offline);
}

}  // namespace

int ReadListedAreas(const std::vector<int>& indexes,
                    const std::function<void(const ListedArea&)>& take) {
  // The listing is read at once; only an area whose listing is not there is
  // reached, to tell one without a listing from one out of reach.
  BatchRules rules;
  rules.reach_first = false;
  AreaBatch batch(rules, [](const AreaSkip& skip) {
    std::fprintf(stderr, "orvanto: %s\n", SkipText(skip, PathsShown::kVisible).c_str());
  });
  ListingText lines;
  batch.Walk(indexes, [&](BatchArea& batch_area) {
    const int index = batch_area.index;
    lines.Clear();
    lines.header.clear();
    lines.entries.clear();
    const AreaListingRead read = ReadAreaListingInto(index, lines);
    // Reached is asked only when no listing was found. An area that is reached goes on to take
    // with no entries; one that is not ends here.
    if (!read.present && !read.not_regular && !batch.Reached(index)) return;
    if (read.not_regular) return batch.Skip(index, SkipReason::kNotRegularFile);
    if (read.refused == ListingRefusal::kTooManyEntries)
      return batch.Skip(index, SkipReason::kTooManyEntries);
    if (read.refused == ListingRefusal::kTooLarge) return batch.Skip(index, SkipReason::kTooLarge);
    ListedArea area;
    area.number = batch_area.number;
    area.name = AreaNameTable[static_cast<std::size_t>(index)].view();
    area.path = AreaTable[static_cast<std::size_t>(index)].path.view();
    if (read.present) area.entries = std::move(lines.entries);
    take(area);
    // Takes the vector back after take, so its room serves the next area instead of being
    // allocated anew.
    lines.entries = std::move(area.entries);
  });
  return batch.skipped();
}

AreaListWriter::AreaListWriter(ListForm form, int new_days) : form_(form), new_days_(new_days) {
  const ClockReading now = Now();
  // Read once, so a run past midnight measures every entry against the same day.
  today_ = DaysFromCivil(now.year, now.month, now.day);
  if (form_ == ListForm::kJson) {
    json_.BeginObject();
    json_.Key("areas");
    json_.BeginArray();
  }
}

void AreaListWriter::Line(std::string_view cp437) {
  cp437 = TrimmedRight(cp437);
  if (form_ == ListForm::kText) {
    out_.append(cp437);
    out_ += "\r\n";
  } else {
    out_.Cp437AsUtf8(cp437);
    out_ += '\n';
  }
}

void AreaListWriter::IndentedLine(std::string_view cp437) {
  cp437 = TrimmedRight(cp437);
  // A line of spaces alone is no line's text.
  if (!cp437.empty()) out_.append(kIndent, ' ');
  Line(cp437);
}

bool AreaListWriter::Wanted(std::string_view entry) const {
  if (new_days_ <= 0) return true;
  auto date = EntryDate(entry);
  // With the filter on, an entry without a readable date is dropped, however many days are asked
  // for.
  if (!date) return false;
  // Today is 0 days old; a date still to come is no upload of the last days.
  const int64_t age = today_ - date->DayNumber();
  // With new_days 7 the ages 0 to 6 pass; 7 is too old, and tomorrow's date gives -1.
  return age >= 0 && age < new_days_;
}

void AreaListWriter::Add(const ListedArea& area) {
  kept_.clear();
  if (new_days_ > 0)
    for (std::string_view entry : area.entries)
      if (Wanted(entry)) kept_.push_back(entry);
  // With the filter on, an area left with nothing is neither written nor counted in the totals;
  // without it an empty area is still written and counted.
  if (new_days_ > 0 && kept_.empty()) return;
  const std::vector<std::string_view>& kept = new_days_ > 0 ? kept_ : area.entries;
  const auto files = static_cast<int64_t>(kept.size());
  int64_t bytes = 0, offline = 0;
  // An entry's size, once: -1 for OFFLINE.
  auto size_of = [&](std::string_view entry) -> int64_t {
    if (IsOfflineEntry(entry)) {
      ++offline;
      return -1;
    }
    const int64_t size = EntryBytes(entry);
    bytes += size;
    return size;
  };
  ++areas_;
  if (form_ == ListForm::kJson) {
    json_.BeginObject();
    json_.Key("number");
    json_.Number(area.number);
    json_.Key("name");
    json_.Cp437String(area.name);
    json_.Key("path");
    json_.Cp437String(area.path);
    json_.Key("entries");
    json_.BeginArray();
    // size_of also adds to bytes and offline, so it has to run exactly once for each entry, and
    // the counts can be written only after this loop.
    for (std::string_view entry : kept)
      WriteEntryObject(json_, 0, entry, size_of(entry), lines_, LongNameOf(entry));
    json_.EndArray();
    // The names belong to one area; forgetting them here keeps them off the next and lets the
    // caller's map go.
    long_names_ = nullptr;
    CountMembers(json_, files, bytes, offline);
    json_.EndObject();
  } else {
    // The text form copies the size field as it stands, so this pass is there only to fill the
    // counts.
    for (std::string_view entry : kept) size_of(entry);
  }
  files_ += files;
  bytes_ += bytes;
  offline_ += offline;
  if (form_ == ListForm::kJson) return;
  Line("File Area # " + std::to_string(area.number) + ":  " + std::string(area.name));
  Line("");
  for (std::string_view entry : kept) {
    // Name, size field and date as the line has them, then the
    // description's first line from column 34: the line up to its first
    // separator after column 33. Each further line under column 34.
    std::size_t end = entry.size() > kIndent ? entry.find(kDescriptionSeparator, kIndent)
                                             : std::string_view::npos;
    Line(entry.substr(0, end));
    // With separators at 60 and 90, the line above takes 0 to 59, the first round 61 to 89 and the
    // second the rest from 91, where end is npos and the loop stops.
    while (end != std::string_view::npos) {
      const std::size_t from = end + 1;
      end = entry.find(kDescriptionSeparator, from);
      IndentedLine(entry.substr(from, end == std::string_view::npos ? end : end - from));
    }
  }
  if (!kept.empty()) Line("");
  Line(Counted(files, "file", "files") + ", " + Counted(bytes, "byte", "bytes") + ", " +
       Grouped(offline) + " OFFLINE");
  Line("");
}

std::string_view AreaListWriter::LongNameOf(std::string_view entry) const {
  if (!long_names_ || long_names_->empty()) return {};
  // The name is looked up in upper case, so the map's keys must be in that form. The view returned
  // points into the caller's map.
  auto it = long_names_->find(UpperDosName(EntryNameOf(entry)));
  return it == long_names_->end() ? std::string_view() : std::string_view(it->second);
}

DosCode AreaListWriter::Drain(std::size_t at_least,
                              const std::function<DosCode(std::string_view)>& put) {
  return DrainMade(out_, at_least, put);
}

std::string AreaListWriter::Finish() {
  // Closes in the reverse order of opening: the areas array first, so that the totals stand beside
  // it, then the outer object.
  if (form_ == ListForm::kJson) {
    json_.EndArray();
    json_.Key("totals");
    json_.BeginObject();
    json_.Key("areas");
    json_.Number(areas_);
    CountMembers(json_, files_, bytes_, offline_);
    json_.EndObject();
    json_.EndObject();
    out_ += '\n';
  } else {
    Line("Total: " + Counted(areas_, "area", "areas") + ", " + Counted(files_, "file", "files") +
         ", " + Counted(bytes_, "byte", "bytes") + ", " + Grouped(offline_) + " OFFLINE");
  }
  return out_.Take();
}

HitWriter::HitWriter(ListForm form) : form_(form), utf8_locale_(LocaleIsUtf8()) {
  if (form_ == ListForm::kJson) {
    json_.BeginObject();
    json_.Key("hits");
    json_.BeginArray();
  }
}

void HitWriter::Add(int area_number, std::string_view entry) {
  ++hits_;
  if (form_ == ListForm::kJson) {
    WriteEntryObject(json_, area_number, entry,
                     IsOfflineEntry(entry) ? int64_t{-1} : EntryBytes(entry), lines_);
    return;
  }
  DescriptionLines(entry, lines_);
  // The name, the date and the description as the caller's form shows
  // them; the tabs between the fields are the line's own.
  auto shown = [&](std::string_view cp437) {
    if (form_ == ListForm::kUtf8) {
      out_.Cp437AsUtf8(cp437);
    } else {
      // Each byte becomes at most three bytes of a glyph.
      const std::size_t room = cp437.size() * 3;
      out_.Wrote(WriteVisibleText(cp437, TextOrigin::kDos, utf8_locale_, out_.Room(room), room));
    }
  };
  out_.Number(area_number);
  out_ += '\t';
  shown(EntryNameOf(entry));
  out_ += '\t';
  if (IsOfflineEntry(entry))
    out_ += "OFFLINE";
  else
    out_.Number(EntryBytes(entry));
  out_ += '\t';
  shown(TrimmedRight(DateField(entry)));
  out_ += '\t';
  // The tab before it is written either way, so a hit has five fields even when the description is
  // empty.
  if (!lines_.empty()) shown(TrimmedRight(lines_.front()));
  out_ += '\n';
}

DosCode HitWriter::Drain(std::size_t at_least,
                         const std::function<DosCode(std::string_view)>& put) {
  return DrainMade(out_, at_least, put);
}

std::string HitWriter::Finish() {
  if (form_ == ListForm::kJson) {
    json_.EndArray();
    json_.Key("count");
    json_.Number(hits_);
    json_.EndObject();
    out_ += '\n';
  }
  return out_.Take();
}

std::string SearchText(const std::string& argument) {
  std::string cp437;
  if (LocaleIsUtf8() && Utf8ToCp437(argument, cp437)) return cp437;
  return argument;
}

bool DescriptionHolds(std::string_view entry, std::string_view upper_text) {
  // The description starts at offset 33, so a line of 33 bytes or fewer has none and holds only
  // the empty text.
  if (entry.size() < kIndent + 1) return upper_text.empty();
  // upper_text must be in upper case already, as FindTexts makes it. The rest of the line is
  // searched with its separators in place, so a phrase broken over two lines is not found.
  return HoldsIgnoringCase(entry.substr(kIndent), upper_text);
}
