#include "listing/entry_line.h"

#include <string>

#include "screen/format.h"

namespace {

// Positions of the two marks that make a line an entry line.
constexpr std::size_t kEntryCommaColumn = 18;
constexpr std::size_t kEntryHyphenColumn = 26;

constexpr uint64_t kGroupedLimit = 10'000'000;
constexpr uint64_t kPlainLimit = 999'999'999;
// The largest count the compact form writes before its letter.
constexpr uint64_t kCompactLimit = 99'999'999;

}  // namespace

bool IsEntryLine(const Text& line) {
  std::string_view s = line.view();
  std::size_t comma = s.find(',');
  std::size_t hyphen = s.find('-');
  return comma == kEntryCommaColumn - 1 || hyphen == kEntryHyphenColumn - 1;
}

Text SizeFieldText(uint64_t size) {
  if (size < kGroupedLimit) return PadLeft(ThousandsText(static_cast<uint32_t>(size)), kSizeWidth, ' ');
  if (size <= kPlainLimit) return PadLeft(Text(std::to_string(size)), kSizeWidth, ' ');
  static constexpr char kUnits[] = {'K', 'M', 'G'};
  uint64_t unit = 1024;
  for (char letter : kUnits) {
    uint64_t count = size / unit + (size % unit != 0);
    if (letter == 'G' && count > kCompactLimit) count = kCompactLimit;  // past 95 PiB
    if (count <= kCompactLimit)
      return PadLeft(Text(std::to_string(count) + letter), kSizeWidth, ' ');
    unit *= 1024;
  }
  return Text();
}
