// Fuzz target for what arrives by file echo: the TIC reader (from bytes, and
// now and then from a file) and the reader of the area map. The first input
// byte chooses which reader the rest is fed to. What either reads must come
// out the same when written back as a TIC or a map and read again. The
// target works in a folder of its own, so give it corpus folders as
// absolute paths.
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "intake/tic_areas.h"
#include "intake/tic_file.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

std::string g_folder;

void RemoveWorkFolder() {
  unlink((g_folder + "/X.TIC").c_str());
  rmdir(g_folder.c_str());
}

const std::string& WorkFolder() {
  if (!g_folder.empty()) return g_folder;
  char pattern[] = "/tmp/orvanto-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_folder = pattern;
  std::atexit(RemoveWorkFolder);
  return g_folder;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A value as the reader leaves it: one line, no blank at either end, no
// byte that ends a line or the text.
bool IsValue(const std::string& v) {
  if (v.find_first_of(std::string("\n\x1a\0", 3)) != std::string::npos) return false;
  return v.empty() || (!IsBlank(v.front()) && !IsBlank(v.back()));
}

void Line(std::string& text, const char* keyword, const std::string& value) {
  text += keyword;
  if (!value.empty()) text += " " + value;
  text += "\r\n";
}

// The TIC written back, each keyword once (the lists line by line).
std::string Written(const TicFile& t) {
  std::string text;
  Line(text, "Area", t.area);
  Line(text, "File", t.file);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08" PRIX32, t.crc);
  Line(text, "Crc", crc);
  if (t.size) Line(text, "Size", std::to_string(*t.size));
  if (t.pw) Line(text, "Pw", *t.pw);
  if (!t.desc.empty()) Line(text, "Desc", t.desc);
  for (const std::string& l : t.ldesc) Line(text, "Ldesc", l);
  for (const std::string& r : t.replaces) Line(text, "Replaces", r);
  if (!t.lfile.empty()) Line(text, "Lfile", t.lfile);
  const std::pair<const char*, const std::string*> singles[] = {
      {"Origin", &t.origin}, {"From", &t.from}, {"To", &t.to},
      {"Magic", &t.magic},   {"Date", &t.date}, {"Created", &t.created}};
  for (const auto& [keyword, value] : singles)
    if (!value->empty()) Line(text, keyword, *value);
  for (const std::string& p : t.path) Line(text, "Path", p);
  for (const std::string& s : t.seenby) Line(text, "Seenby", s);
  return text;
}

bool Same(const TicFile& a, const TicFile& b) {
  return a.area == b.area && a.file == b.file && a.desc == b.desc && a.ldesc == b.ldesc &&
         a.crc == b.crc && a.size == b.size && a.replaces == b.replaces && a.pw == b.pw &&
         a.lfile == b.lfile && a.origin == b.origin && a.from == b.from && a.to == b.to &&
         a.magic == b.magic && a.date == b.date && a.created == b.created && a.path == b.path &&
         a.seenby == b.seenby;
}

void CheckTic(std::string_view bytes, const TicReading& reading) {
  Check(reading.tic.has_value() == reading.detail.empty(), "a TIC or a reason");
  if (bytes.size() > kTicMaxBytes || bytes.find('\0') != std::string_view::npos)
    Check(!reading.tic, "too large or a NUL: unreadable");
  if (!reading.tic) return;
  const TicFile& t = *reading.tic;
  Check(!t.area.empty() && !t.file.empty(), "Area and File given");
  Check(!t.pw || !t.pw->empty(), "a Pw has a value");
  for (const std::string* v : {&t.area, &t.file, &t.desc, &t.lfile, &t.origin, &t.from, &t.to,
                               &t.magic, &t.date, &t.created})
    Check(IsValue(*v), "one-line value");
  for (const auto* list : {&t.ldesc, &t.replaces, &t.path, &t.seenby})
    for (const std::string& v : *list) Check(IsValue(v), "one-line list value");
  TicReading again = ReadTicFile(Written(t));
  Check(again.tic && Same(*again.tic, t), "the TIC written back reads the same");
}

void FuzzTic(std::string_view bytes) {
  TicReading reading = ReadTicFile(bytes);
  CheckTic(bytes, reading);
  TicReading twice = ReadTicFile(bytes);
  Check(twice.detail == reading.detail && (!twice.tic || Same(*twice.tic, *reading.tic)),
        "the same bytes, the same reading");
}

void FuzzTicFile(std::string_view bytes) {
  const std::string path = WorkFolder() + "/X.TIC";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  std::string read;
  Check(!ReadTicBytes(path, read), "a regular file is read");
  Check(read == bytes.substr(0, kTicMaxBytes + 1), "the bytes up to one past the limit");
  TicReading reading = ReadTicFile(read);
  TicReading direct = ReadTicFile(bytes);
  Check(reading.detail == direct.detail && (!reading.tic || Same(*reading.tic, *direct.tic)),
        "from a file as from the bytes");
}

// A board of 40 areas, every seventh on a CD-ROM.
std::string FortyAreas(int number) {
  if (number > 40) return "there is no area " + std::to_string(number);
  if (number % 7 == 0) return "area " + std::to_string(number) + " is a CD-ROM area";
  return "";
}

bool IsWord(const std::string& w) {
  if (w.empty()) return false;
  for (char c : w) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 32 || u == 127) return false;
  }
  return true;
}

void FuzzAreas(std::string_view text) {
  TicAreasReading reading = ParseTicAreas(text, FortyAreas);
  std::size_t lines = 0;
  for (char c : text.substr(0, text.find('\x1a'))) lines += c == '\n';
  ++lines;
  if (!reading.ok()) {
    Check(reading.map.routes().empty(), "a refused map routes nothing");
    Check(reading.error->line >= 1 && static_cast<std::size_t>(reading.error->line) <= lines,
          "the fault's line is in the text");
    Check(!reading.error->message.empty(), "the fault is named");
    return;
  }
  std::string written;
  int last_line = 0;
  for (const TicAreaRoute& r : reading.map.routes()) {
    Check(IsWord(r.tag) && r.tag[0] != ';' && r.tag[0] != '#', "a tag is one word");
    Check(r.password.empty() || IsWord(r.password), "a password is one word");
    Check(FortyAreas(r.area).empty(), "only areas the check takes");
    Check(r.line > last_line, "routes in line order");
    last_line = r.line;
    Check(reading.map.Find(r.tag) == &r, "a tag finds its own route");
    std::string lower = r.tag;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    Check(reading.map.Find(lower) == &r, "in any letter case");
    written +=
        r.tag + " " + std::to_string(r.area) + (r.password.empty() ? "" : " " + r.password) + "\n";
  }
  TicAreasReading again = ParseTicAreas(written, FortyAreas);
  Check(again.ok() && again.map.routes().size() == reading.map.routes().size(),
        "the map written back reads again");
  for (std::size_t i = 0; i < again.map.routes().size(); ++i) {
    const TicAreaRoute& a = again.map.routes()[i];
    const TicAreaRoute& b = reading.map.routes()[i];
    Check(a.tag == b.tag && a.area == b.area && a.password == b.password, "the same routes");
  }
  TicAreasReading unchecked = ParseTicAreas(text, nullptr);
  Check(unchecked.ok() && unchecked.map.routes().size() == reading.map.routes().size(),
        "a map the check takes reads without it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
    case 1:
      FuzzTic(rest);
      break;
    case 2:
      FuzzAreas(rest);
      break;
    default:
      // Seldom from a file, which costs a write per run.
      if (data[0] & 0x80)
        FuzzTicFile(rest);
      else
        FuzzAreas(rest);
      break;
  }
  return 0;
}
