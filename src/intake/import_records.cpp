#include "intake/import_records.h"

#include "listing/entry_file.h"
#include "listing/entry_line.h"

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void AddDescriptionLine(ImportRecord& record, std::string_view text) {
  record.description.emplace_back(TrimBlanks(WithoutControlBytes(text, record.dropped)));
}

ImportRecord& StartRecord(std::vector<ImportRecord>& records, const SourceLine& line,
                          std::string_view name) {
  ImportRecord& record = records.emplace_back();
  record.name = name;
  record.line = line.number;
  record.converted = line.converted;
  return record;
}

void DropEmptyEnds(std::vector<ImportRecord>& records) {
  for (ImportRecord& record : records) {
    std::vector<std::string>& lines = record.description;
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::size_t first = 0;
    while (first < lines.size() && lines[first].empty()) ++first;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
  }
}

void ReadFilesBbs(const std::vector<SourceLine>& lines, ColumnsAllowed columns,
                  std::vector<ImportRecord>& records, ReadCounts& counts) {
  // The record that a continuation line would go on, and its column.
  ImportRecord* open = nullptr;
  std::size_t column = 0;
  std::string room;
  for (const SourceLine& line : lines) {
    const std::string_view text = ExpandTabs(line.text, room);
    if (IsBlankLine(text)) {
      ++counts.blank;
      open = nullptr;
    } else if (IsRuler(text)) {
      ++counts.rulers;
      open = nullptr;
    } else if (std::optional<NameLine> name = ReadNameLine(text, columns)) {
      ImportRecord& record = StartRecord(records, line, name->name);
      if (name->has_size) record.size = name->size;
      record.date = name->date;
      AddDescriptionLine(record, name->description);
      ++counts.records;
      counts.counters += name->counter;
      counts.one_blank += name->blanks_after_name == 1 ||
                          (name->blanks_after_name == 0 && name->description.empty());
      counts.sizes += name->has_size;
      counts.dates += name->has_date;
      open = &record;
      column = name->description_column;
    } else if (std::optional<std::string_view> more = open ? ContinuationText(text, column)
                                                           : std::nullopt) {
      open->converted += line.converted;
      AddDescriptionLine(*open, *more);
      ++counts.continuations;
    } else {
      ++counts.passed_over;
      open = nullptr;
    }
  }
}

void ReadDescriptIon(const std::vector<SourceLine>& lines, std::vector<ImportRecord>& records,
                     ReadCounts& counts) {
  std::string room;
  for (const SourceLine& line : lines) {
    const std::string_view text = ExpandTabs(line.text, room);
    if (IsBlankLine(text)) {
      ++counts.blank;
    } else if (IsRuler(text)) {
      ++counts.rulers;
    } else if (std::optional<DescriptIonLine> read = ReadDescriptIonLine(text)) {
      ImportRecord& record = StartRecord(records, line, read->name);
      AddDescriptionLine(record, read->description);
      ++counts.records;
      counts.one_blank += read->blanks_after_name == 1 ||
                          (read->blanks_after_name == 0 && read->description.empty());
      counts.quoted += read->quoted;
      counts.dotted += read->name.find('.', 1) != std::string_view::npos;
      counts.other_data += read->other_data;
    } else {
      ++counts.passed_over;
    }
  }
}

void ReadOwnEntries(const std::vector<SourceLine>& lines, std::vector<ImportRecord>& records,
                    ReadCounts& counts) {
  std::vector<std::string_view> parts;
  for (const SourceLine& line : lines) {
    const std::string_view text = line.text;
    if (IsBlankLine(text)) {
      ++counts.blank;
      continue;
    }
    if (!IsOwnEntryLine(text)) {
      ++(IsRuler(text) ? counts.rulers : counts.passed_over);
      continue;
    }
    ImportRecord& record = StartRecord(records, line, EntryNameOf(text));
    if (!IsOfflineEntry(text)) {
      record.size = static_cast<uint64_t>(EntryBytes(text));
      ++counts.sizes;
    }
    record.date = EntryDate(text);
    ++counts.dates;
    ++counts.records;
    // The separator joins the description's lines; every other control
    // byte goes, in the lines and in the entry line alike.
    std::string_view rest = text;
    for (bool first = true;; first = false) {
      const std::size_t separator = rest.find(kDescriptionSeparator);
      if (!first) record.entry_line += kDescriptionSeparator;
      record.entry_line += WithoutControlBytes(rest.substr(0, separator), record.dropped);
      if (separator == std::string_view::npos) break;
      rest.remove_prefix(separator + 1);
    }
    int dropped_again = 0;
    DescriptionLines(text, parts);
    for (std::string_view part : parts)
      record.description.emplace_back(TrimBlanks(WithoutControlBytes(part, dropped_again)));
  }
}

}  // namespace

ColumnsAllowed SizedLayout(const std::vector<SourceLine>& lines) {
  int name_lines = 0, sizes = 0, dates = 0;
  std::string room;
  for (const SourceLine& line : lines) {
    const std::string_view text = ExpandTabs(line.text, room);
    if (IsRuler(text)) continue;
    if (std::optional<NameLine> name = ReadNameLine(text, {true, true})) {
      ++name_lines;
      sizes += name->has_size;
      dates += name->has_date;
    }
  }
  ColumnsAllowed layout{sizes * 2 > name_lines, dates * 2 > name_lines};
  if (!layout.size && !layout.date) layout = {true, true};
  return layout;
}

std::vector<ImportRecord> ReadRecords(const std::vector<SourceLine>& lines, ImportDialect dialect,
                                      ReadCounts* counts) {
  ReadCounts local;
  ReadCounts& counted = counts ? *counts : local;
  counted = ReadCounts();
  std::vector<ImportRecord> records;
  switch (dialect) {
    case ImportDialect::kFilesBbs: ReadFilesBbs(lines, {}, records, counted); break;
    case ImportDialect::kFilesBbsSized:
      ReadFilesBbs(lines, SizedLayout(lines), records, counted);
      break;
    case ImportDialect::kDescriptIon: ReadDescriptIon(lines, records, counted); break;
    case ImportDialect::kSffilesBbs: ReadOwnEntries(lines, records, counted); break;
  }
  DropEmptyEnds(records);
  return records;
}

std::vector<ImportRecord> ReadImportRecords(std::string_view bytes, ImportDialect dialect,
                                            TextEncoding encoding) {
  return ReadRecords(SourceLines(bytes, encoding), dialect);
}
