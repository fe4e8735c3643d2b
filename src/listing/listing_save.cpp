#include "listing/listing_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Every temporary file that exists now. A failure removes them all before
// the run-time stop, so none outlives the program, not even a failed one.
std::vector<std::string> g_temps;

void Track(const std::string& path) { g_temps.push_back(path); }

void Untrack(const std::string& path) {
  for (auto it = g_temps.begin(); it != g_temps.end(); ++it)
    if (*it == path) {
      g_temps.erase(it);
      return;
    }
}

[[noreturn]] void Stop(int code, std::string_view what, std::string_view dos_path,
                       const std::string& host_path) {
  StopRewrites(code, what, dos_path, host_path);
}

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

// The new file takes the old one's permissions and, where the system lets
// us, its owner and group: the host and its other tools must go on reading
// and writing the listing exactly as before.
void KeepOwnershipOf(const std::string& old_host, const std::string& new_host) {
  struct stat st;
  if (stat(old_host.c_str(), &st) != 0) return;
  if (chown(new_host.c_str(), st.st_uid, st.st_gid) != 0 && getuid() != 0) {
    // Not allowed to give it away; keep at least the group where we may.
    int ignored = chown(new_host.c_str(), static_cast<uid_t>(-1), st.st_gid);
    (void)ignored;
  }
  chmod(new_host.c_str(), st.st_mode & 07777);
}

bool NoLinksHere(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS || err == EXDEV;
}

// Gives the file at listing_host a name of its own again where an
// interrupted rewrite left it and the backup as two links of one file.
void SeparateFromBackup(const Text& listing_name, const std::string& listing_host,
                        const std::string& backup_host) {
  if (!SameFile(listing_host, backup_host)) return;
  std::string temp = TempNameIn(ParentOf(listing_host), "copy");
  Track(temp);
  if (int e = CopyToNewFile(listing_host, temp)) Stop(e, "cannot copy", listing_name.view(), temp);
  KeepOwnershipOf(listing_host, temp);
  if (file_ops::Rename(temp.c_str(), listing_host.c_str(), true) != 0)
    Stop(DosErrorFromErrno(errno), "cannot rename", listing_name.view(), listing_host);
  Untrack(temp);
}

}  // namespace

NewListing WriteNewListing(const Text& listing_name, const Text& backup_name,
                           const std::vector<Text>& header, bool write_entries) {
  NewListing written{listing_name, backup_name, {}, {}, {}};
  MappedPath listing = MapDosPath(listing_name.view());
  if (listing.error) Stop(listing.error, "cannot open", listing_name.view(), listing.host);
  MappedPath backup = MapDosPath(backup_name.view());
  if (backup.error) Stop(backup.error, "cannot open", backup_name.view(), backup.host);
  written.listing_host = listing.host;
  written.backup_host = backup.host;

  RemoveStaleTemps(ParentOf(listing.host));
  written.temp_host = TempNameIn(ParentOf(listing.host), "new");
  const std::string& temp = written.temp_host;
  TextWriter writer;
  if (int e = writer.CreateNewHost(temp, listing_name.view()))
    Stop(e, "cannot create", listing_name.view(), temp);
  Track(temp);
  for (const Text& line : header)
    if (int e = writer.WriteLine(line.view())) Stop(e, "cannot write", listing_name.view(), temp);
  if (write_entries)
    for (int i = 1; i <= Listing.count(); ++i)
      if (int e = writer.WriteLine(Listing[i].text.view()))
        Stop(e, "cannot write", listing_name.view(), temp);
  if (int e = writer.Close()) Stop(e, "cannot close", listing_name.view(), temp);
  KeepOwnershipOf(listing.host, temp);
  return written;
}

void ForceToDisk(const std::vector<NewListing>& written) {
  // One file: its own fsync. Several: one sync of each file system they
  // lie on, far cheaper than one fsync per file and as safe.
  if (written.size() == 1) {
    const NewListing& one = written.front();
    // Read-only is enough for fsync, and the new file may already carry a
    // read-only listing's permissions.
    int fd = file_ops::Open(one.temp_host.c_str(), O_RDONLY);
    if (fd < 0) Stop(DosErrorFromErrno(errno), "cannot write", one.listing_name.view(), one.temp_host);
    if (file_ops::Fsync(fd) != 0) {
      close(fd);
      Stop(dos_error::kWriteFailure, "cannot write", one.listing_name.view(), one.temp_host);
    }
    if (file_ops::Close(fd) != 0)
      Stop(dos_error::kWriteFailure, "cannot close", one.listing_name.view(), one.temp_host);
    return;
  }
  std::vector<dev_t> synced;
  for (const NewListing& each : written) {
    struct stat st;
    if (stat(each.temp_host.c_str(), &st) != 0)
      Stop(DosErrorFromErrno(errno), "cannot write", each.listing_name.view(), each.temp_host);
    if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
    int fd = file_ops::Open(each.temp_host.c_str(), O_RDONLY);
    if (fd < 0) Stop(DosErrorFromErrno(errno), "cannot write", each.listing_name.view(), each.temp_host);
    if (file_ops::SyncFs(fd) != 0) {
      close(fd);
      Stop(dos_error::kWriteFailure, "cannot write", each.listing_name.view(), each.temp_host);
    }
    file_ops::Close(fd);
    synced.push_back(st.st_dev);
  }
}

FileStamp StampOf(const std::string& host_path) {
  FileStamp stamp;
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return stamp;
  stamp.taken = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

bool PutInPlace(NewListing& written) {
  if (written.read_as.taken && StampOf(written.listing_host) != written.read_as) {
    // The host wrote to the listing after it was read: what it wrote would
    // survive only in the backup. Leave the listing alone.
    file_ops::Unlink(written.temp_host.c_str());
    Untrack(written.temp_host);
    return false;
  }
  const Text& name = written.listing_name;
  // The backup becomes the previous file in one step: a link (or a copy)
  // under a temporary name, renamed over the old backup. Where an
  // interrupted rewrite left both names on one file it already is.
  if (!SameFile(written.listing_host, written.backup_host)) {
    std::string temp = TempNameIn(ParentOf(written.backup_host), "bak");
    if (file_ops::Link(written.listing_host.c_str(), temp.c_str()) != 0) {
      int err = errno;
      if (!NoLinksHere(err)) Stop(DosErrorFromErrno(err), "cannot rename", name.view(), temp);
      Track(temp);
      if (int e = CopyToNewFile(written.listing_host, temp))
        Stop(e, "cannot copy", name.view(), written.listing_host);
    } else {
      Track(temp);
    }
    if (file_ops::Rename(temp.c_str(), written.backup_host.c_str(), true) != 0)
      Stop(DosErrorFromErrno(errno), "cannot rename", written.backup_name.view(),
           written.backup_host);
    Untrack(temp);
  }
  if (file_ops::Rename(written.temp_host.c_str(), written.listing_host.c_str(), true) != 0)
    Stop(DosErrorFromErrno(errno), "cannot rename", name.view(), written.listing_host);
  Untrack(written.temp_host);
  return true;
}

void StopRewrites(int code, std::string_view what, std::string_view dos_path,
                  const std::string& host_path) {
  for (const std::string& temp : g_temps) file_ops::Unlink(temp.c_str());
  g_temps.clear();
  RunTimeStop(code, what, dos_path, AbsoluteHostPath(host_path));
}

void ReplaceListingFile(const Text& listing_name, const Text& backup_name,
                        const std::vector<Text>& header, bool write_entries) {
  std::vector<NewListing> written{WriteNewListing(listing_name, backup_name, header, write_entries)};
  ForceToDisk(written);
  PutInPlace(written.front());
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
    RunTimeStop(e, "cannot erase", path.view(), AbsoluteHostPath(mapped.host));
  }
}
