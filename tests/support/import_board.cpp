#include "support/import_board.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

ImportBoard::ImportBoard(HostBuilder& host, std::string binary)
    : host_(host), binary_(std::move(binary)) {
  host.MapDrive('C');
  host.MakeDir("C:\\ONE\\");
  host.MakeDir("C:\\CD\\");
  host.WriteAreas({{"Uploads", "C:\\ONE\\"}, {"Disc", "C:\\CDFILES\\", true}});
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  host.WriteFile("C:\\ONE\\SFFILES.BBS", ListingBefore());
  Place("OLD.ZIP", 5);
  host.WriteListing("C:\\CD\\SFFILES.2", {"Disc"}, {EntryLine("CD.ZIP", 10, "01-01-96", "On disc")});
  host.Enter();
}

std::string ImportBoard::ListingBefore() {
  return "Uploads\r\n" + EntryLine("OLD.ZIP", 5, "01-01-96", "Old upload") + "\r\n";
}

std::string ImportBoard::Listing() const { return host_.ReadFile("C:\\ONE\\SFFILES.BBS"); }

std::string ImportBoard::ListingPath() const { return host_.HostPath("C:\\ONE\\SFFILES.BBS"); }

std::string ImportBoard::Dir() const { return host_.HostPath("C:\\ONE\\") + "/"; }

void ImportBoard::Place(const std::string& name, uint64_t size) {
  host_.MakeSizedFile(Dir() + name, size);
  const timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
  utimensat(AT_FDCWD, (Dir() + name).c_str(), times, 0);
}

void ImportBoard::Place(const std::string& name, const std::string& bytes) {
  host_.WriteFile(Dir() + name, bytes);
  const timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
  utimensat(AT_FDCWD, (Dir() + name).c_str(), times, 0);
}

std::vector<std::string> ImportBoard::Names() const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(Dir().c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

BinaryOutcome ImportBoard::Run(const std::vector<std::string>& args) const {
  return RunBinary(binary_, host_.root(), args,
                   {"TZ=UTC", "LC_ALL=C.UTF-8"});
}
