#include "cli/area_lists.h"

#include <cstdio>

#include "listing/area_batch.h"
#include "listing/area_scan.h"
#include "listing/entry_fields.h"
#include "listing/entry_line.h"
#include "listing/entry_file.h"
#include "listing/listing.h"
#include "listing/listing_file.h"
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
  std::string digits = std::to_string(value);
  std::string out;
  const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, first);
  for (std::size_t i = first; i < digits.size(); i += 3) {
    out += ',';
    out.append(digits, i, 3);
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

// "1996-05-17", or empty for no date.
std::string IsoDate(std::string_view entry) {
  auto date = EntryDate(entry);
  if (!date) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
  return text;
}

std::string Utf8Of(std::string_view cp437) {
  std::string out;
  AppendCp437AsUtf8(out, cp437);
  return out;
}

// The members of an entry's JSON object: name, size (null when OFFLINE),
// date (null when it is none) and the description's lines.
void EntryMembers(JsonWriter& json, std::string_view entry,
                  std::vector<std::string_view>& lines,
                  const std::unordered_map<std::string, std::string>* long_names = nullptr) {
  json.Key("name");
  json.String(Utf8Of(EntryNameOf(entry)));
  if (long_names && !long_names->empty()) {
    // The host's spelling of the name the file had: its bytes as they are.
    auto it = long_names->find(UpperDosName(EntryNameOf(entry)));
    if (it != long_names->end()) {
      json.Key("long_name");
      json.String(it->second);
    }
  }
  json.Key("size");
  if (IsOfflineEntry(entry))
    json.Null();
  else
    json.Number(EntryBytes(entry));
  json.Key("date");
  if (std::string date = IsoDate(entry); date.empty())
    json.Null();
  else
    json.String(date);
  json.Key("description");
  json.BeginArray();
  DescriptionLines(entry, lines);
  for (std::string_view line : lines) json.String(Utf8Of(TrimmedRight(line)));
  json.EndArray();
}

DosCode DrainMade(std::string& out, std::size_t at_least,
                  const std::function<DosCode(const std::string&)>& put) {
  if (out.empty() || out.size() < at_least) return {};
  const DosCode e = put(out);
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
    lines.entries = std::move(area.entries);
  });
  return batch.skipped();
}

AreaListWriter::AreaListWriter(ListForm form, int new_days) : form_(form), new_days_(new_days) {
  const ClockReading now = Now();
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
    AppendCp437AsUtf8(out_, cp437);
    out_ += '\n';
  }
}

bool AreaListWriter::Wanted(std::string_view entry) const {
  if (new_days_ <= 0) return true;
  auto date = EntryDate(entry);
  if (!date) return false;
  // Today is 0 days old; a date still to come is no upload of the last days.
  const int64_t age = today_ - date->DayNumber();
  return age >= 0 && age < new_days_;
}

void AreaListWriter::Add(const ListedArea& area) {
  kept_.clear();
  for (std::string_view entry : area.entries)
    if (Wanted(entry)) kept_.push_back(entry);
  if (new_days_ > 0 && kept_.empty()) return;
  int64_t bytes = 0, offline = 0;
  for (std::string_view entry : kept_) {
    if (IsOfflineEntry(entry))
      ++offline;
    else
      bytes += EntryBytes(entry);
  }
  const auto files = static_cast<int64_t>(kept_.size());
  ++areas_;
  files_ += files;
  bytes_ += bytes;
  offline_ += offline;
  if (form_ == ListForm::kJson) {
    json_.BeginObject();
    json_.Key("number");
    json_.Number(area.number);
    json_.Key("name");
    json_.String(Utf8Of(area.name));
    json_.Key("path");
    json_.String(Utf8Of(area.path));
    json_.Key("entries");
    json_.BeginArray();
    for (std::string_view entry : kept_) {
      json_.BeginObject();
      EntryMembers(json_, entry, lines_, long_names_);
      json_.EndObject();
    }
    json_.EndArray();
    long_names_ = nullptr;
    CountMembers(json_, files, bytes, offline);
    json_.EndObject();
    return;
  }
  Line("File Area # " + std::to_string(area.number) + ":  " + std::string(area.name));
  Line("");
  std::string line;
  for (std::string_view entry : kept_) {
    DescriptionLines(entry, lines_);
    // Name, size field and date as the line has them, then the
    // description's first line from column 34.
    line.assign(entry.substr(0, kIndent));
    if (!lines_.empty()) line.append(lines_.front());
    Line(line);
    for (std::size_t i = 1; i < lines_.size(); ++i) {
      line.assign(kIndent, ' ');
      line.append(lines_[i]);
      Line(line);
    }
  }
  if (!kept_.empty()) Line("");
  Line(Counted(files, "file", "files") + ", " + Counted(bytes, "byte", "bytes") + ", " +
       Grouped(offline) + " OFFLINE");
  Line("");
}

DosCode AreaListWriter::Drain(std::size_t at_least,
                              const std::function<DosCode(const std::string&)>& put) {
  return DrainMade(out_, at_least, put);
}

std::string AreaListWriter::Finish() {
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
  return std::move(out_);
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
    json_.BeginObject();
    json_.Key("area");
    json_.Number(area_number);
    EntryMembers(json_, entry, lines_);
    json_.EndObject();
    return;
  }
  DescriptionLines(entry, lines_);
  // The name, the date and the description as the caller's form shows
  // them; the tabs between the fields are the line's own.
  auto shown = [&](std::string_view cp437) {
    if (form_ == ListForm::kUtf8)
      AppendCp437AsUtf8(out_, cp437);
    else
      AppendVisibleText(out_, cp437, TextOrigin::kDos, utf8_locale_);
  };
  out_ += std::to_string(area_number);
  out_ += '\t';
  shown(EntryNameOf(entry));
  out_ += '\t';
  out_ += IsOfflineEntry(entry) ? std::string("OFFLINE") : std::to_string(EntryBytes(entry));
  out_ += '\t';
  shown(TrimmedRight(DateField(entry)));
  out_ += '\t';
  if (!lines_.empty()) shown(TrimmedRight(lines_.front()));
  out_ += '\n';
}

DosCode HitWriter::Drain(std::size_t at_least,
                         const std::function<DosCode(const std::string&)>& put) {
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
  return std::move(out_);
}

std::string SearchText(const std::string& argument) {
  std::string cp437;
  if (LocaleIsUtf8() && Utf8ToCp437(argument, cp437)) return cp437;
  return argument;
}

bool DescriptionHolds(std::string_view entry, std::string_view upper_text) {
  if (entry.size() < kIndent + 1) return upper_text.empty();
  const std::string description = UpperDosName(entry.substr(kIndent));
  return description.find(upper_text) != std::string::npos;
}
