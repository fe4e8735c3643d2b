#include "host_builder.h"

#include "platform/runtime_stop.h"
#include "support/screen_harness.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// On-disk offsets of the host's records, as the builder writes them.
constexpr int kRecordSize = 256;
constexpr int kAreaNameOffset = 2;
constexpr int kAreaDirectoryOffset = 43;
constexpr int kAreaCdRomOffset = 167;
constexpr int kAreaFreeSlotOffset = 169;
constexpr int kNodeSystemDirOffset = 18;
constexpr int kNodeCdListDirOffset = 47;
constexpr int kSystemLineCountOffset = 27;
constexpr int kSystemSysopOffset = 123;
constexpr int kSystemCapitaliseOffset = 155;
constexpr int kSystemUploaderOffset = 157;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("HostBuilder: " + what + ": " + std::strerror(errno));
}

std::string DriveVariable(char letter) {
  return std::string("ORVANTO_DRIVE_") +
         static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

bool IsDosDrivePath(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

}  // namespace

HostBuilder::HostBuilder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvanto-host-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) Fail("mkdtemp");
  root_ = buffer.data();
  temporary_ = true;
}

HostBuilder::HostBuilder(const std::string& root) : root_(fs::absolute(root).string()) {
  fs::create_directories(root_);
}

HostBuilder::~HostBuilder() {
  if (old_cwd_) {
    if (chdir(old_cwd_->c_str()) != 0) std::perror("HostBuilder: chdir back");
  }
  for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
    if (it->value)
      setenv(it->name.c_str(), it->value->c_str(), 1);
    else
      unsetenv(it->name.c_str());
  }
  if (temporary_ && !keep_) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

void HostBuilder::SaveEnv(const std::string& name) {
  for (const SavedEnv& saved : saved_env_)
    if (saved.name == name) return;
  const char* value = std::getenv(name.c_str());
  saved_env_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
}

std::string HostBuilder::MapDrive(char letter, const std::string& folder) {
  std::string name = folder.empty()
                         ? std::string("drive_") +
                               static_cast<char>(std::tolower(static_cast<unsigned char>(letter)))
                         : folder;
  std::string path = root_ + "/" + name;
  fs::create_directories(path);
  std::string variable = DriveVariable(letter);
  SaveEnv(variable);
  setenv(variable.c_str(), path.c_str(), 1);
  return path;
}

void HostBuilder::UnmapDrive(char letter) {
  std::string variable = DriveVariable(letter);
  SaveEnv(variable);
  unsetenv(variable.c_str());
}

std::string HostBuilder::HostPath(const std::string& path) const {
  if (IsDosDrivePath(path)) {
    const char* base = std::getenv(DriveVariable(path[0]).c_str());
    if (!base) throw std::runtime_error("HostBuilder: drive not mapped: " + path);
    std::string rest = path.substr(2);
    for (char& c : rest)
      if (c == '\\') c = '/';
    if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
    return std::string(base) + rest;
  }
  std::string unix_path = path;
  for (char& c : unix_path)
    if (c == '\\') c = '/';
  if (!unix_path.empty() && unix_path[0] == '/') return unix_path;
  return unix_path.empty() ? root_ : root_ + "/" + unix_path;
}

void HostBuilder::Enter(const std::string& path) {
  if (!old_cwd_) {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) Fail("getcwd");
    old_cwd_ = buffer;
  }
  std::string target = HostPath(path);
  if (chdir(target.c_str()) != 0) Fail("chdir " + target);
}

void HostBuilder::MakeDir(const std::string& path) { fs::create_directories(HostPath(path)); }

void HostBuilder::WriteFile(const std::string& path, const std::string& bytes) {
  std::string host = HostPath(path);
  fs::path parent = fs::path(host).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  if (!out) Fail("create " + host);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("write " + host);
}

void HostBuilder::MakeSizedFile(const std::string& path, uint64_t size) {
  std::string host = HostPath(path);
  fs::path parent = fs::path(host).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("create " + host);
  if (size > 0 && pwrite(fd, "x", 1, 0) != 1) Fail("write " + host);
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) Fail("truncate " + host);
  close(fd);
}

std::string HostBuilder::ReadFile(const std::string& path) const {
  std::ifstream in(HostPath(path), std::ios::binary);
  if (!in) return std::string();
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool HostBuilder::Exists(const std::string& path) const {
  struct stat st;
  return lstat(HostPath(path).c_str(), &st) == 0;
}

void HostBuilder::WaitForTheClockToPass(const std::string& path) const {
  struct stat st;
  if (stat(HostPath(path).c_str(), &st) != 0)
    throw std::runtime_error("HostBuilder: cannot look at " + path);
  auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  for (long tries = 0; tries < 100000000; ++tries) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (ns(now) > ns(st.st_ctim)) return;
    sched_yield();
  }
  throw std::runtime_error("HostBuilder: the clock does not move");
}

void HostBuilder::Remove(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(HostPath(path), ignored);
}

void PutRecordText(std::string& record, int offset, const std::string& text) {
  std::size_t end = static_cast<std::size_t>(offset) + 1 + text.size();
  if (record.size() < end) record.resize(end, '\0');
  record[offset] = static_cast<char>(static_cast<unsigned char>(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) record[offset + 1 + i] = text[i];
}

void HostBuilder::WriteAreas(const std::vector<HostArea>& areas, const std::string& file,
                             int extra_bytes) {
  std::string bytes;
  for (const HostArea& area : areas) {
    std::string record(kRecordSize, '\0');
    PutRecordText(record, kAreaNameOffset, area.name);
    PutRecordText(record, kAreaDirectoryOffset, area.directory);
    record.resize(kRecordSize);
    record[kAreaCdRomOffset] = area.cd_rom ? 1 : 0;
    record[kAreaFreeSlotOffset] = area.free_slot ? 1 : 0;
    bytes += record;
  }
  bytes.append(static_cast<std::size_t>(extra_bytes), '\x55');
  WriteFile(file, bytes);
}

void HostBuilder::WriteNode(const std::string& system_dir, const std::string& cd_list_dir,
                            int length) {
  std::string record(kRecordSize, '\0');
  PutRecordText(record, kNodeSystemDirOffset, system_dir);
  PutRecordText(record, kNodeCdListDirOffset, cd_list_dir);
  record.resize(kRecordSize);
  record.resize(static_cast<std::size_t>(length), '\0');
  WriteFile("sfnode.dat", record);
}

void HostBuilder::WriteSystem(const std::string& directory, const HostSystem& system,
                              int length) {
  std::string record(kRecordSize, '\0');
  record[kSystemLineCountOffset] = static_cast<char>(system.line_count);
  PutRecordText(record, kSystemSysopOffset, system.sysop);
  record.resize(kRecordSize);
  record[kSystemCapitaliseOffset] = static_cast<char>(system.capitalise);
  record[kSystemUploaderOffset] = static_cast<char>(system.uploader);
  record.resize(static_cast<std::size_t>(length), '\0');
  std::string path = directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '/';
  WriteFile(path + "SFSYSTEM.DAT", record);
}

void HostBuilder::WriteNumberedBoard(int count) {
  std::vector<HostArea> areas;
  for (int i = 1; i <= count; ++i) {
    std::string dir = "C:\\AREA" + std::to_string(i) + "\\";
    MakeDir(dir);
    areas.push_back({"Area number " + std::to_string(i), dir});
  }
  WriteAreas(areas);
  WriteNode("", "");
}

void HostBuilder::WriteConfs(const std::vector<uint8_t>& kinds) {
  WriteFile("CONFS.DAT", std::string(kinds.begin(), kinds.end()));
}

void HostBuilder::WriteListing(const std::string& path, const std::vector<std::string>& header,
                               const std::vector<std::string>& entries, bool ctrl_z) {
  std::string bytes;
  for (const std::string& line : header) bytes += line + "\r\n";
  for (const std::string& line : entries) bytes += line + "\r\n";
  if (ctrl_z) bytes += '\x1a';
  WriteFile(path, bytes);
}

std::string SizeColumnText(uint64_t size) {
  std::string digits = std::to_string(size);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return size < 1000 ? "0," + grouped : grouped;
}

std::string EntryLineWithSizeField(const std::string& name, const std::string& size_field,
                                   const std::string& date, const std::string& description) {
  std::string line = name;
  if (line.size() < 12) line.append(12 - line.size(), ' ');
  std::string size = size_field;
  if (size.size() < 9) size.insert(0, 9 - size.size(), ' ');
  return line + size + "  " + date + "  " + description;
}

std::string EntryLine(const std::string& name, uint64_t size, const std::string& date,
                      const std::string& description) {
  return EntryLineWithSizeField(name, SizeColumnText(size), date, description);
}

std::optional<CaughtEnd> CatchProgramEnd(void (*fn)(void*), void* context) {
  SetProgramEndHook([](int code, const std::string& report) -> void {
    throw ProgramEnded(code, report);
  });
  std::optional<CaughtEnd> caught;
  try {
    fn(context);
  } catch (const ProgramEnded& ended) {
    caught = CaughtEnd{ended.code, ended.report};
  }
  SetProgramEndHook(nullptr);
  return caught;
}

void SettleTimes(const std::vector<std::string>& dirs) {
  auto ns = [](const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
  long long latest = 0;
  for (const std::string& dir : dirs)
    for (const auto& e : fs::directory_iterator(dir)) {
      struct stat st;
      if (stat(e.path().c_str(), &st) == 0) latest = std::max(latest, ns(st.st_ctim));
    }
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (ns(now) > latest) return;
    usleep(500);
  }
}
