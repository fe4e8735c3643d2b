#include "listing/entry_line.h"

#include <string>

#include "platform/byte_scan.h"
#include "text/format.h"

namespace {

// Positions of the two marks that make a line an entry line.
constexpr std::size_t kEntryCommaColumn = 18;
constexpr std::size_t kEntryHyphenColumn = 26;

constexpr uint64_t kGroupedLimit = 10'000'000;
constexpr uint64_t kPlainLimit = 999'999'999;
// The largest count the compact form writes before its letter.
constexpr uint64_t kCompactLimit = 99'999'999;

constexpr char kOfflineField[] = "  OFFLINE";
// The OFFLINE field beside a hyphenated name: its comma sits in column 18.
constexpr char kOfflineCommaField[] = " OFFL,INE";

// Columns of the size field before the comma that lands in column 18, and
// after it.
constexpr std::size_t kHeadWidth = kEntryCommaColumn - kSizeColumn;  // 5
constexpr std::size_t kTailWidth = kSizeWidth - kHeadWidth - 1;      // 3
// The largest count the head holds: "99999,999".
constexpr uint64_t kCommaPlainLimit = 99'999'999;
// The largest count before a letter: "99999,99K".
constexpr uint64_t kCommaCompactLimit = 9'999'999;

bool HoldsHyphen(const Text& name) { return name.view().find('-') != std::string_view::npos; }

// digits split so that the comma falls in column 18, padded to 9.
Text CommaAt18(const std::string& digits_and_letter) {
  std::string s = digits_and_letter;
  std::size_t cut = s.size() - kTailWidth;
  std::string head = s.substr(0, cut), tail = s.substr(cut);
  if (head.size() < kHeadWidth) head.insert(0, kHeadWidth - head.size(), ' ');
  return Text(head + "," + tail);
}

}  // namespace

bool IsEntryLine(std::string_view s) {
  // Only the columns up to the marks are looked at, never the whole line.
  auto first_at = [&](char mark, std::size_t column) {
    return s.size() >= column && s[column - 1] == mark &&
           FindEither(s.data(), column - 1, mark, mark) == column - 1;
  };
  return first_at(',', kEntryCommaColumn) || first_at('-', kEntryHyphenColumn);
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

Text SizeFieldFor(const Text& name, uint64_t size) {
  if (!HoldsHyphen(name)) return SizeFieldText(size);
  if (size <= kCommaPlainLimit) {
    std::string digits = std::to_string(size);
    if (digits.size() < kTailWidth + 1) digits.insert(0, kTailWidth + 1 - digits.size(), '0');
    return CommaAt18(digits);
  }
  static constexpr char kUnits[] = {'K', 'M', 'G'};
  uint64_t unit = 1024;
  for (char letter : kUnits) {
    uint64_t count = size / unit + (size % unit != 0);
    if (letter == 'G' && count > kCommaCompactLimit) count = kCommaCompactLimit;  // past 9 PiB
    if (count <= kCommaCompactLimit) return CommaAt18(std::to_string(count) + letter);
    unit *= 1024;
  }
  return Text();
}

Text OfflineFieldFor(const Text& name) {
  return Text(HoldsHyphen(name) ? kOfflineCommaField : kOfflineField);
}

bool IsOfflineField(std::string_view field) {
  return field == kOfflineField || field == kOfflineCommaField;
}

Text NameAndSizeFields(const Text& name, uint64_t size) {
  return PadRight(name, kNameWidth, ' ') + SizeFieldFor(name, size);
}
