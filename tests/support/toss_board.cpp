#include "support/toss_board.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "services/file_crc.h"

std::string TicCrcText(const std::string& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", Crc32Of(bytes));
  return text;
}

TossBoard::TossBoard(HostBuilder& host, const std::string& inbound) : host_(host) {
  host.MapDrive('C');
  for (const char* dir : {"C:\\ONE\\", "C:\\TWO\\", "C:\\NEW\\", "C:\\CD\\"}) host.MakeDir(dir);
  host.WriteAreas({{"One", "C:\\ONE\\"},
                   {"Two", "C:\\TWO\\"},
                   {"New", "C:\\NEW\\"},
                   {"Disc", "C:\\CD\\", true}});
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  host.WriteFile("C:\\ONE\\SFFILES.BBS", OldListing());
  host.WriteFile("C:\\ONE\\OLD.ZIP", "12345");
  host.WriteFile("C:\\TWO\\SFFILES.BBS", "Two\r\n");
  host.WriteFile("TICAREAS.CFG", "; file echoes\nFOO 1\nSEC 2 Secret\nNEW 3\n");
  inbound_ = inbound.empty() ? host.root() + "/in/" : inbound;
  if (inbound_.back() != '/') inbound_ += '/';
  host.MakeDir(inbound_);
  host.Enter();
}

std::string TossBoard::OldListing() {
  return "Banner\r\n" + EntryLine("OLD.ZIP", 5, "01-01-96", "Old file") + "\r\n";
}

void TossBoard::WriteTic(const std::string& name, const std::vector<std::string>& lines,
                         const std::string& line_end) {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  host_.WriteFile(inbound_ + name, text);
}

void TossBoard::WritePair(const std::string& tic_name, const std::string& file_name,
                          const std::string& bytes, const std::string& tag,
                          const std::string& desc, const std::vector<std::string>& more) {
  host_.WriteFile(inbound_ + file_name, bytes);
  std::vector<std::string> lines = {"Area " + tag, "File " + file_name,
                                    "Size " + std::to_string(bytes.size()),
                                    "Crc " + TicCrcText(bytes)};
  if (!desc.empty()) lines.push_back("Desc " + desc);
  lines.insert(lines.end(), more.begin(), more.end());
  WriteTic(tic_name, lines, "\r\n");
}

void TossBoard::Stamp(const std::string& host_path, std::time_t when) const {
  timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, host_path.c_str(), times, 0);
}

std::vector<std::string> TossBoard::Names(const std::string& host_dir) {
  std::vector<std::string> names;
  DIR* dir = opendir(host_dir.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}
