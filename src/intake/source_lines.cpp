#include "intake/source_lines.h"

namespace {

constexpr char kEndOfText = 0x1A;  // ^Z
constexpr std::size_t kTabStop = 8;

std::string_view TextPart(std::string_view bytes) { return bytes.substr(0, bytes.find(kEndOfText)); }

// Control codes a listing's text holds as a matter of course: TAB, the line
// ends, a form feed between pages, ESC of ANSI colour, the description
// separator of the host's entry lines, DESCRIPT.ION's byte 4.
bool IsTextControl(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 27 || c == 2 || c == 4;
}

}  // namespace

std::vector<SourceLine> SourceLines(std::string_view bytes, TextEncoding encoding) {
  std::string_view text = TextPart(bytes);
  if (encoding == TextEncoding::kUtf8 && text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
    text.remove_prefix(kUtf8ByteOrderMark.size());
  std::vector<SourceLine> lines;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    SourceLine source;
    source.number = ++number;
    source.text = ToCp437(line, encoding, source.converted);
    lines.push_back(std::move(source));
  }
  return lines;
}

std::optional<std::string> NotTextReason(std::string_view bytes) {
  if (bytes.empty()) return "the file is empty";
  const std::string_view text = TextPart(bytes);
  std::size_t controls = 0;
  bool blank = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) return "byte 0 at offset " + std::to_string(i) + ": the file is not text";
    if (c < 32 && !IsTextControl(c)) ++controls;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') blank = false;
  }
  // An odd control code is a typing slip; one byte in eight is data.
  if (controls * 8 > text.size())
    return std::to_string(controls) + " of " + std::to_string(text.size()) +
           " bytes are control codes: the file is not text";
  if (blank) return "the file holds only blank lines";
  return std::nullopt;
}

std::string_view ExpandTabs(std::string_view line, std::string& room) {
  if (line.find('\t') == std::string_view::npos) return line;
  std::string& out = room;
  out.clear();
  out.reserve(line.size() + kTabStop);
  for (char c : line) {
    if (c != '\t') {
      out += c;
      continue;
    }
    out.append(kTabStop - out.size() % kTabStop, ' ');
  }
  return out;
}
