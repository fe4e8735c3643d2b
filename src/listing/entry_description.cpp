#include "listing/entry_description.h"

#include <algorithm>

#include "listing/entry_line.h"
#include "services/archive_description.h"
#include "records/system_record.h"

namespace {

// The description editor holds five lines at most.
constexpr int kMaxDescriptionLines = 5;

}  // namespace

static_assert(kMaxDescriptionLength == Text::kMaxLength - (kDescriptionColumn - 1));

Text DescriptionFromLines(const std::vector<std::string>& lines, int line_count) {
  std::size_t count = static_cast<std::size_t>(std::clamp(line_count, 1, kMaxDescriptionLines));
  count = std::min(count, lines.size());
  while (count > 0 && lines[count - 1].empty()) --count;
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) joined += kDescriptionSeparator;
    joined += lines[i];
  }
  if (joined.size() > kMaxDescriptionLength) {
    joined.resize(kMaxDescriptionLength);
    joined.erase(joined.find_last_not_of(std::string{' ', kDescriptionSeparator}) + 1);
  }
  return Text(joined);
}

Text NewEntryDescription(const std::string& host_path, int line_count) {
  std::vector<std::string> lines;
  if (ReadArchiveDescription(host_path, lines)) {
    Text description = DescriptionFromLines(lines, line_count);
    if (!description.empty()) return description;
  }
  return Text(kNoDescriptionText);
}

Text NewEntryLine(const Text& name, uint64_t size, const Text& date, const std::string& host_path) {
  return NameAndSizeFields(name, size) + "  " + date + "  " +
         NewEntryDescription(host_path, DescriptionLineCount());
}

Text NewEntryLine(const Text& name, uint64_t size, const Text& date, const std::string& host_path,
                  const std::vector<std::string>& given_lines, int line_count) {
  Text description = DescriptionFromLines(given_lines, line_count);
  if (description.empty()) description = NewEntryDescription(host_path, line_count);
  return NameAndSizeFields(name, size) + "  " + date + "  " + description;
}
