#include "describe/lsar_output.h"

#include <charconv>

namespace {

// A small JSON reader over the listing: strings, numbers, literals, arrays
// and objects, walked once; values the reader does not need are skipped.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool AtEnd() {
    Blank();
    return at_ == text_.size();
  }

  bool Peek(char c) {
    Blank();
    return at_ < text_.size() && text_[at_] == c;
  }

  bool Take(char c) {
    if (!Peek(c)) return false;
    ++at_;
    return true;
  }

  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      char e = text_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            uint32_t low = 0;
            if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(code, out);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // A number as lsar writes them (integers); a fraction or exponent is
  // read over and the integer part kept.
  bool Number(int64_t& value) {
    Blank();
    std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    while (at_ < text_.size() && IsNumberChar(text_[at_])) ++at_;
    std::string_view digits = text_.substr(start, at_ - start);
    if (digits.empty()) return false;
    value = 0;
    auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (end == digits.data()) return false;
    if (err == std::errc::result_out_of_range) value = digits[0] == '-' ? INT64_MIN : INT64_MAX;
    return true;
  }

  bool Literal(bool& value) {
    Blank();
    for (std::string_view word : {"true", "false", "null"})
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        value = word == "true";
        return true;
      }
    return false;
  }

  // Any one value, read over.
  bool Skip(int depth = 0) {
    if (depth > kMaxDepth) return false;
    std::string ignored;
    int64_t number;
    bool flag;
    if (Peek('"')) return String(ignored);
    if (Take('[')) {
      if (Take(']')) return true;
      do {
        if (!Skip(depth + 1)) return false;
      } while (Take(','));
      return Take(']');
    }
    if (Take('{')) {
      if (Take('}')) return true;
      do {
        if (!String(ignored) || !Take(':') || !Skip(depth + 1)) return false;
      } while (Take(','));
      return Take('}');
    }
    return Literal(flag) || Number(number);
  }

  // A value that is true, or a number other than 0; anything else false.
  bool Flag(bool& value) {
    int64_t number = 0;
    if (Literal(value)) return true;
    if (Peek('"') || Peek('[') || Peek('{')) {
      value = false;
      return Skip();
    }
    if (!Number(number)) return false;
    value = number != 0;
    return true;
  }

 private:
  static constexpr int kMaxDepth = 64;

  static bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  }

  void Blank() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  bool Hex4(uint32_t& code) {
    if (at_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      int digit = c >= '0' && c <= '9' ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return false;
      code = code * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  }

  static void Utf8(uint32_t code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool ReadEntry(JsonReader& json, LsarEntry& entry) {
  if (!json.Take('{')) return false;
  if (json.Take('}')) return true;
  std::string key;
  do {
    if (!json.String(key) || !json.Take(':')) return false;
    int64_t number = 0;
    bool ok = true;
    if (key == "XADFileName") ok = json.String(entry.name);
    else if (key == "XADIndex") ok = json.Number(entry.index);
    else if (key == "XADFileSize") {
      ok = json.Number(number);
      entry.size = number > 0 ? static_cast<uint64_t>(number) : 0;
    } else if (key == "XADIsDirectory") ok = json.Flag(entry.directory);
    else if (key == "XADIsLink") ok = json.Flag(entry.link);
    else if (key == "XADIsEncrypted") ok = json.Flag(entry.encrypted);
    else ok = json.Skip(1);
    if (!ok) return false;
  } while (json.Take(','));
  return json.Take('}');
}

// The text after the last "... " of a line, and the name before it.
bool SplitVerdict(std::string_view line, std::string_view& name, std::string_view& verdict) {
  std::size_t at = line.rfind("... ");
  if (at == std::string_view::npos) return false;
  name = line.substr(0, at);
  verdict = line.substr(at + 4);
  return true;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

namespace {

bool ReadListing(std::string_view text, std::vector<LsarEntry>& entries) {
  JsonReader json(text);
  if (!json.Take('{')) return false;
  bool contents = false;
  if (!json.Take('}')) {
    std::string key;
    do {
      if (!json.String(key) || !json.Take(':')) return false;
      if (key != "lsarContents") {
        if (!json.Skip(1)) return false;
        continue;
      }
      if (!json.Take('[')) return false;
      contents = true;
      if (json.Take(']')) continue;
      do {
        LsarEntry entry;
        if (!ReadEntry(json, entry)) return false;
        entries.push_back(std::move(entry));
      } while (json.Take(','));
      if (!json.Take(']')) return false;
    } while (json.Take(','));
    if (!json.Take('}')) return false;
  }
  return contents && json.AtEnd();
}

}  // namespace

bool ParseLsarListing(std::string_view text, std::vector<LsarEntry>& entries) {
  entries.clear();
  if (ReadListing(text, entries)) return true;
  entries.clear();
  return false;
}

std::vector<ArchiveFinding> ParseLsarTest(std::string_view output, int exit_status) {
  std::vector<ArchiveFinding> findings;
  bool first = true, encrypted = false, damaged = false;
  // The first damage is the one to report: what follows it is its echo.
  auto damage = [&](std::string_view entry, std::string_view detail) {
    if (!damaged) findings.push_back({kDamagedArchive, std::string(entry), std::string(detail)});
    damaged = true;
  };
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      // "/dev/stdin: ARJ", or what went wrong with the whole file.
      std::size_t colon = line.find(": ");
      std::string_view said = colon == std::string_view::npos ? line : line.substr(colon + 2);
      if (StartsWith(said, "Couldn't recognize the archive format")) {
        findings.push_back({kNotAnArchive, "", "no archive format libarchive or lsar reads"});
        return findings;
      }
      if (StartsWith(said, "Couldn't open archive")) {
        findings.push_back({kDamagedArchive, "", std::string(said)});
        return findings;
      }
      continue;
    }
    std::string_view name, verdict;
    if (SplitVerdict(line, name, verdict)) {
      if (verdict == "OK.") continue;
      if (verdict.find("password") != std::string_view::npos) {
        findings.push_back({kEncrypted, std::string(name), "needs a password"});
        encrypted = true;
      } else {
        damage(name, verdict);
      }
    } else if (line.find("failed!") != std::string_view::npos) {
      // "Archive parsing failed! (...)": the rest of the archive is lost.
      damage("", line);
    }
  }
  if (exit_status == 2 && !encrypted) findings.push_back({kEncrypted, "", "needs a password"});
  else if (exit_status != 0 && findings.empty())
    findings.push_back({kDamagedArchive, "", "lsar found the archive damaged"});
  return findings;
}
