#include "intake/tic_file.h"

#include <fcntl.h>

#include <cerrno>

#include "intake/small_file.h"
#include "platform/dos/dos_name.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Hex digits, any case; leading zeros are no part of the 32 bits.
std::optional<uint32_t> HexCrc(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value << 4 | static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<uint64_t> DecimalSize(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// One keyword line split into keyword and value.
struct TicLine {
  std::string_view keyword;
  std::string_view value;
};

TicLine SplitLine(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  std::size_t value = end;
  while (value < line.size() && IsBlank(line[value])) ++value;
  std::size_t value_end = line.size();
  while (value_end > value && IsBlank(line[value_end - 1])) --value_end;
  return {line.substr(start, end - start), line.substr(value, value_end - value)};
}

// The value of a keyword that names one thing: a second line may repeat
// it, but not say something else.
template <typename T, typename Same>
bool TakeSingle(std::optional<T>& slot, const T& value, Same same) {
  if (!slot) {
    slot = value;
    return true;
  }
  return same(*slot, value);
}

}  // namespace

TicReading ReadTicFile(std::string_view bytes) {
  TicReading reading;
  if (bytes.size() > kTicMaxBytes) {
    reading.detail = "larger than 64 KiB";
    return reading;
  }
  // A NUL anywhere, even past a Ctrl-Z, is no text file.
  if (std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < nul; ++i) line += bytes[i] == '\n';
    reading.detail = "NUL byte in line " + std::to_string(line);
    return reading;
  }
  std::string_view text = bytes.substr(0, bytes.find('\x1a'));

  TicFile tic;
  std::optional<std::string> area, file, pw;
  std::optional<uint32_t> crc;
  std::optional<uint64_t> size;
  bool have_desc = false;
  std::string lfile, fullname;
  auto same_text = [](const std::string& a, const std::string& b) {
    return SameNameIgnoringCase(a, b);
  };
  auto same_value = [](auto a, auto b) { return a == b; };
  auto first = [](std::string& slot, std::string_view value) {
    if (slot.empty()) slot = value;
  };

  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const TicLine parts = SplitLine(line);
    const std::string_view value = parts.value;
    auto is = [&parts](std::string_view name) { return SameNameIgnoringCase(parts.keyword, name); };
    const std::string v(value);

    if (is("Ldesc")) {
      tic.ldesc.push_back(v);
      continue;
    }
    // Every other keyword without a value says nothing.
    if (value.empty()) continue;
    if (is("Area")) {
      if (!TakeSingle(area, v, same_text)) {
        reading.detail = "two different Area lines";
        return reading;
      }
    } else if (is("File")) {
      if (!TakeSingle(file, v, same_text)) {
        reading.detail = "two different File lines";
        return reading;
      }
    } else if (is("Crc")) {
      std::optional<uint32_t> parsed = HexCrc(value);
      if (!parsed) {
        reading.detail = "Crc is not a CRC-32 in hex";
        return reading;
      }
      if (!TakeSingle(crc, *parsed, same_value)) {
        reading.detail = "two different Crc lines";
        return reading;
      }
    } else if (is("Size")) {
      std::optional<uint64_t> parsed = DecimalSize(value);
      if (!parsed) {
        reading.detail = "Size is not a number of bytes";
        return reading;
      }
      if (!TakeSingle(size, *parsed, same_value)) {
        reading.detail = "two different Size lines";
        return reading;
      }
    } else if (is("Pw")) {
      if (!TakeSingle(pw, v, same_text)) {
        reading.detail = "two different Pw lines";
        return reading;
      }
    } else if (is("Desc")) {
      // Forwarders may send more Desc lines; only the first is the Desc.
      if (!have_desc) tic.desc = v;
      have_desc = true;
    } else if (is("Replaces")) {
      tic.replaces.push_back(v);
    } else if (is("Lfile")) {
      first(lfile, value);
    } else if (is("Fullname")) {
      first(fullname, value);
    } else if (is("Origin")) {
      first(tic.origin, value);
    } else if (is("From")) {
      first(tic.from, value);
    } else if (is("To")) {
      first(tic.to, value);
    } else if (is("Magic")) {
      first(tic.magic, value);
    } else if (is("Date")) {
      first(tic.date, value);
    } else if (is("Created")) {
      first(tic.created, value);
    } else if (is("Path")) {
      tic.path.push_back(v);
    } else if (is("Seenby")) {
      tic.seenby.push_back(v);
    }
  }
  if (!area) {
    reading.detail = "no Area";
  } else if (!file) {
    reading.detail = "no File";
  } else if (!crc) {
    reading.detail = "no Crc";
  } else {
    tic.area = *area;
    tic.file = *file;
    tic.crc = *crc;
    tic.size = size;
    tic.pw = pw;
    // Lfile is the newer keyword for the long name; Fullname the older one.
    tic.lfile = lfile.empty() ? fullname : lfile;
    reading.tic = std::move(tic);
  }
  return reading;
}

Errno ReadTicBytes(const std::string& host_path, std::string& bytes) {
  return ReadSmallFile(host_path, kTicMaxBytes, bytes);
}
