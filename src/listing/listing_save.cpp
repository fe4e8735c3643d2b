#include "listing/listing_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "listing/listing.h"
#include "listing/listing_file.h"
#include "platform/dos_dir.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"

namespace {

constexpr std::size_t kCopyBuffer = 64 * 1024;
// Temporary names start with a dot, so no DOS directory search shows them.
constexpr std::string_view kTempPrefix = ".orvanto-";

// The temporary files of one rewrite; none outlives it, not even a failed one.
struct TempFiles {
  std::string listing, backup;

  [[noreturn]] void Stop(int code, std::string_view what, std::string_view dos_path,
                         const std::string& host_path) {
    Remove();
    RunTimeStop(code, what, dos_path, host_path);
  }
  void Remove() {
    if (!listing.empty()) file_ops::Unlink(listing.c_str());
    if (!backup.empty()) file_ops::Unlink(backup.c_str());
    listing.clear();
    backup.clear();
  }
};

std::string ParentOf(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return host_path.substr(0, slash + 1);
}

// A name beside the listing that no DOS search shows (it is no 8.3 name).
std::string TempNameIn(const std::string& dir, const char* kind) {
  static unsigned serial = 0;
  return dir + std::string(kTempPrefix) + kind + "-" + std::to_string(getpid()) + "-" +
         std::to_string(++serial);
}

// Temporary files left by a rewrite that was killed: their process is gone.
void RemoveStaleTemps(const std::string& dir) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(d)) {
    std::string_view name(e->d_name);
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix) continue;
    // .orvanto-<kind>-<pid>-<serial>
    std::size_t first = name.find('-', kTempPrefix.size());
    if (first == std::string_view::npos) continue;
    long pid = std::strtol(std::string(name.substr(first + 1)).c_str(), nullptr, 10);
    if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      stale.push_back(dir + std::string(name));
  }
  closedir(d);
  for (const std::string& path : stale) file_ops::Unlink(path.c_str());
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Copies from into the new file to and forces it to disk; 0 or a DOS code.
int CopyToNewFile(const std::string& from, const std::string& to) {
  int in = file_ops::Open(from.c_str(), O_RDONLY);
  if (in < 0) return DosErrorFromErrno(errno);
  int out = file_ops::Open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL);
  if (out < 0) {
    int code = DosErrorFromErrno(errno);
    close(in);
    return code;
  }
  std::string buffer(kCopyBuffer, '\0');
  int code = 0;
  for (;;) {
    ssize_t n = file_ops::Read(in, buffer.data(), buffer.size());
    if (n < 0) {
      code = DosErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    if (file_ops::Write(out, buffer.data(), static_cast<std::size_t>(n)) < 0) {
      code = dos_error::kWriteFailure;
      break;
    }
  }
  if (code == 0 && file_ops::Fsync(out) != 0) code = dos_error::kWriteFailure;
  if (file_ops::Close(out) != 0 && code == 0) code = dos_error::kWriteFailure;
  file_ops::Close(in);
  return code;
}

bool NoLinksHere(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS || err == EXDEV;
}

// Gives the file at listing_host a name of its own again where a
// interrupted rewrite left it and the backup as two links of one file.
void SeparateFromBackup(const Text& listing_name, const std::string& listing_host,
                        const std::string& backup_host) {
  if (!SameFile(listing_host, backup_host)) return;
  TempFiles temps;
  temps.listing = TempNameIn(ParentOf(listing_host), "copy");
  if (int e = CopyToNewFile(listing_host, temps.listing))
    temps.Stop(e, "cannot copy", listing_name.view(), listing_host);
  if (file_ops::Rename(temps.listing.c_str(), listing_host.c_str(), true) != 0)
    temps.Stop(DosErrorFromErrno(errno), "cannot rename", listing_name.view(), listing_host);
}

}  // namespace

void ReplaceListingFile(const Text& listing_name, const Text& backup_name,
                        const std::vector<Text>& header, bool write_entries) {
  MappedPath listing = MapDosPath(listing_name.view());
  if (listing.error) RunTimeStop(listing.error, "cannot open", listing_name.view(), listing.host);
  MappedPath backup = MapDosPath(backup_name.view());
  if (backup.error) RunTimeStop(backup.error, "cannot open", backup_name.view(), backup.host);

  RemoveStaleTemps(ParentOf(listing.host));
  TempFiles temps;
  temps.listing = TempNameIn(ParentOf(listing.host), "new");
  {
    TextWriter writer;
    if (int e = writer.CreateNewHost(temps.listing, listing_name.view()))
      temps.Stop(e, "cannot create", listing_name.view(), temps.listing);
    for (const Text& line : header)
      if (int e = writer.WriteLine(line.view()))
        temps.Stop(e, "cannot write", listing_name.view(), temps.listing);
    if (write_entries)
      for (int i = 1; i <= Listing.count(); ++i)
        if (int e = writer.WriteLine(Listing[i].text.view()))
          temps.Stop(e, "cannot write", listing_name.view(), temps.listing);
    if (int e = writer.Sync()) temps.Stop(e, "cannot write", listing_name.view(), temps.listing);
    if (int e = writer.Close()) temps.Stop(e, "cannot close", listing_name.view(), temps.listing);
  }

  // The backup becomes the previous file in one step: a link (or a copy)
  // under a temporary name, renamed over the old backup. Where an
  // interrupted rewrite left both names on one file it already is.
  if (!SameFile(listing.host, backup.host)) {
    temps.backup = TempNameIn(ParentOf(backup.host), "bak");
    if (file_ops::Link(listing.host.c_str(), temps.backup.c_str()) != 0) {
      int err = errno;
      if (!NoLinksHere(err)) {
        std::string keep = temps.backup;
        temps.backup.clear();  // nothing was created under it
        temps.Stop(DosErrorFromErrno(err), "cannot rename", listing_name.view(), keep);
      }
      if (int e = CopyToNewFile(listing.host, temps.backup))
        temps.Stop(e, "cannot copy", listing_name.view(), listing.host);
    }
    if (file_ops::Rename(temps.backup.c_str(), backup.host.c_str(), true) != 0)
      temps.Stop(DosErrorFromErrno(errno), "cannot rename", backup_name.view(), backup.host);
    temps.backup.clear();
  }

  if (file_ops::Rename(temps.listing.c_str(), listing.host.c_str(), true) != 0)
    temps.Stop(DosErrorFromErrno(errno), "cannot rename", listing_name.view(), listing.host);
  temps.listing.clear();
}

void SaveListing(const Text& directory, int area_number, bool cd_rom) {
  Text listing_name = ListingFileNameFor(directory, area_number, cd_rom);
  std::vector<Text> header;
  {
    TextReader reader;
    if (int e = reader.Open(listing_name.view())) reader.Stop(e, "cannot open");
    bool too_many = false;
    if (int e = ReadListingLines(reader, &header, nullptr, too_many)) reader.Stop(e, "cannot read");
    if (int e = reader.Close()) reader.Stop(e, "cannot close");
  }
  ReplaceListingFile(listing_name, directory + "SFFILES.BAK", header, !ListingEmpty);
}

void AppendEntryLine(const Text& directory, const Text& line) {
  Text name = directory + "SFFILES.BBS";
  MappedPath listing = MapDosPath(name.view());
  if (!listing.error) {
    MappedPath backup = MapDosPath((directory + "SFFILES.BAK").view());
    if (!backup.error) SeparateFromBackup(name, listing.host, backup.host);
  }
  TextWriter writer;
  if (int e = writer.OpenAppend(name.view())) {
    if (writer.is_open()) writer.Stop(e, "cannot append to");
    // Only a file that is not there is created; an existing one is never emptied.
    if (int c = writer.CreateNew(name.view())) writer.Stop(c, "cannot create");
  }
  if (int e = writer.WriteLine(line.view())) writer.Stop(e, "cannot write");
  if (int e = writer.Close()) writer.Stop(e, "cannot close");
}

void EraseFile(const Text& path) {
  if (int e = EraseHostFile(path.view())) {
    MappedPath mapped = MapDosPath(path.view());
    RunTimeStop(e, "cannot erase", path.view(), mapped.host);
  }
}
