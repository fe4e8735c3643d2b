#include "intake/short_names.h"

#include <cstring>

#include "platform/dos/dos_name.h"

namespace {

constexpr std::size_t kBasisLength = 6;
constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr int kLastNumber = 999999;
constexpr char kStandIn = '_';

// A character of a long name as it may stand in a short one: a-z in upper
// case, a character DOS refuses in a name as '_', nothing for a blank or a
// dot. A character beyond ASCII (its UTF-8 bytes together) is one '_'.
void AppendCleaned(std::string_view part, std::string& out) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if (c < 32 || c == 127 || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr) {
      out += kStandIn;
    } else if (c >= 128) {
      out += kStandIn;
      if (c >= 0xC0)
        while (i + 1 < part.size() && (static_cast<unsigned char>(part[i + 1]) & 0xC0) == 0x80) ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::size_t DigitCount(int n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

bool IsLongName(std::string_view name) { return !IsDosName(name); }

void TakenNames::Add(std::string_view name) { upper_.insert(UpperDosName(name)); }

bool TakenNames::Holds(std::string_view name) const {
  return upper_.count(UpperDosName(name)) != 0;
}

std::optional<std::string> ShortNameFor(std::string_view long_name, TakenNames& taken) {
  std::string_view name = long_name;
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.remove_prefix(1);
  const std::size_t dot = name.rfind('.');
  std::string basis, extension;
  AppendCleaned(name.substr(0, dot), basis);
  if (dot != std::string_view::npos) AppendCleaned(name.substr(dot + 1), extension);
  if (basis.empty()) basis = std::string(1, kStandIn);
  basis.resize(std::min(basis.size(), kBasisLength));
  extension.resize(std::min(extension.size(), kExtensionLength));
  const std::string tail = extension.empty() ? std::string() : "." + extension;

  int& next = taken.next_number_[basis + tail];
  for (int number = next < 1 ? 1 : next; number <= kLastNumber; ++number) {
    const std::string digits = std::to_string(number);
    const std::size_t room = kNameLength - 1 - DigitCount(number);
    std::string candidate = basis.substr(0, std::min(basis.size(), room)) + "~" + digits + tail;
    if (taken.Holds(candidate)) continue;
    next = number + 1;
    taken.Add(candidate);
    return candidate;
  }
  next = kLastNumber + 1;
  return std::nullopt;
}

std::vector<ShortNameGiven> ShortNamesFor(const std::vector<std::string>& directory_names) {
  TakenNames taken;
  for (const std::string& name : directory_names) taken.Add(name);
  std::vector<ShortNameGiven> given;
  for (const std::string& name : directory_names) {
    if (!IsLongName(name)) continue;
    if (std::optional<std::string> short_name = ShortNameFor(name, taken))
      given.push_back({name, *short_name});
  }
  return given;
}
