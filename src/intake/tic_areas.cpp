#include "intake/tic_areas.h"

#include <cerrno>
#include <cstring>

#include "intake/small_file.h"
#include "platform/dos/dos_name.h"
#include "platform/seam/file_ops.h"
#include "records/area_reach.h"
#include "records/area_table.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// An area number as the area list shows it: decimal, from 1, at most the
// largest index an area file can hold.
int AreaNumber(std::string_view word) {
  if (word.empty()) return 0;
  long value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > kMaxAreas) return 0;
  }
  return static_cast<int>(value);
}

TicAreasReading Refused(int line, std::string message) {
  TicAreasReading reading;
  reading.error = TicAreasError{line, std::move(message)};
  return reading;
}

}  // namespace

const TicAreaRoute* TicAreaMap::Find(std::string_view tag) const {
  auto it = index_.find(UpperDosName(tag));
  return it == index_.end() ? nullptr : &routes_[it->second];
}

bool TicAreaMap::Add(TicAreaRoute route) {
  if (!index_.emplace(UpperDosName(route.tag), routes_.size()).second) return false;
  routes_.push_back(std::move(route));
  return true;
}

std::string TicAreaProblemInTable(int area_number) {
  if (area_number < 1 || static_cast<std::size_t>(area_number) > AreaTable.size())
    return "there is no area " + std::to_string(area_number);
  if (IsCdRomArea(area_number - 1))
    return "area " + std::to_string(area_number) + " is a CD-ROM area";
  return "";
}

TicAreasReading ParseTicAreas(std::string_view text, const TicAreaCheck& check) {
  // A Ctrl-Z ends the text, as a DOS editor leaves it.
  text = text.substr(0, text.find('\x1a'));
  TicAreasReading reading;
  int number = 0;
  while (!text.empty()) {
    ++number;
    std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos) return Refused(number, "NUL byte in the line");
    std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0][0] == ';' || words[0][0] == '#') continue;
    for (char c : line)
      if (IsControl(c) && !IsBlank(c)) return Refused(number, "control byte in the line");
    if (words.size() < 2 || words.size() > 3)
      return Refused(number, "not a line TAG AREA [PASSWORD]");
    TicAreaRoute route;
    route.tag = words[0];
    route.area = AreaNumber(words[1]);
    route.password = words.size() == 3 ? std::string(words[2]) : std::string();
    route.line = number;
    if (route.area == 0) return Refused(number, "the area is not an area number");
    if (const TicAreaRoute* earlier = reading.map.Find(route.tag))
      return Refused(number, "the tag is given already on line " + std::to_string(earlier->line));
    if (check) {
      std::string problem = check(route.area);
      if (!problem.empty()) return Refused(number, problem);
    }
    reading.map.Add(std::move(route));
  }
  return reading;
}

TicAreasReading ReadTicAreas(const std::string& host_path, const TicAreaCheck& check) {
  std::string text;
  if (const int err = ReadSmallFile(host_path, kTicAreasMaxBytes, text).value) {
    if (err == file_ops::kNotRegularErrno) return Refused(0, "not a regular file");
    return Refused(0, std::string("cannot be read (") + std::strerror(err) + ")");
  }
  if (text.size() > kTicAreasMaxBytes) return Refused(0, "larger than 1 MiB");
  return ParseTicAreas(text, check);
}

std::string TicAreasErrorText(std::string_view file_shown, const TicAreasError& error) {
  std::string text(file_shown);
  if (error.line > 0) text += ":" + std::to_string(error.line);
  return text + ": " + error.message;
}
