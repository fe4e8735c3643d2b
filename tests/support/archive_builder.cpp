#include "support/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

struct WriterCloser {
  void operator()(struct archive* a) const { archive_write_free(a); }
};

bool Failed(struct archive* a, const std::string& step, std::string* why) {
  if (why) {
    const char* message = a ? archive_error_string(a) : nullptr;
    *why = step + ": " + (message ? message : "unsupported");
  }
  return false;
}

}  // namespace

bool WriteArchive(const std::string& host_path, const std::string& format,
                  const std::vector<ArchiveMember>& members, const ArchiveOptions& options,
                  std::string* why) {
  std::unique_ptr<struct archive, WriterCloser> a(archive_write_new());
  struct archive* w = a.get();
  if (archive_write_set_format_by_name(w, format.c_str()) != ARCHIVE_OK)
    return Failed(w, "format " + format, why);
  if (!options.filter.empty() && archive_write_add_filter_by_name(w, options.filter.c_str()) != ARCHIVE_OK)
    return Failed(w, "filter " + options.filter, why);
  if (!options.options.empty() && archive_write_set_options(w, options.options.c_str()) != ARCHIVE_OK)
    return Failed(w, "options " + options.options, why);
  if (!options.passphrase.empty() &&
      archive_write_set_passphrase(w, options.passphrase.c_str()) != ARCHIVE_OK)
    return Failed(w, "passphrase", why);
  if (archive_write_open_filename(w, host_path.c_str()) != ARCHIVE_OK)
    return Failed(w, "open " + host_path, why);
  for (const ArchiveMember& m : members) {
    std::unique_ptr<struct archive_entry, void (*)(struct archive_entry*)> entry(archive_entry_new(),
                                                                                archive_entry_free);
    archive_entry_set_pathname(entry.get(), m.name.c_str());
    archive_entry_set_filetype(entry.get(), m.directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), m.directory ? 0755 : 0644);
    archive_entry_set_size(entry.get(), m.directory ? 0 : static_cast<la_int64_t>(m.bytes.size()));
    archive_entry_set_mtime(entry.get(), 828230400, 0);  // 1996
    if (archive_write_header(w, entry.get()) != ARCHIVE_OK) return Failed(w, "header " + m.name, why);
    if (!m.directory && !m.bytes.empty() &&
        archive_write_data(w, m.bytes.data(), m.bytes.size()) != static_cast<la_ssize_t>(m.bytes.size()))
      return Failed(w, "data " + m.name, why);
  }
  if (archive_write_close(w) != ARCHIVE_OK) return Failed(w, "close", why);
  return true;
}

namespace {

// CRC-16 as ARC, ZOO and LHA keep it (polynomial 0xA001, reflected, from 0).
uint16_t Crc16(const std::string& bytes) {
  uint16_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

// 1996-05-17 12:00:00 in DOS's packed form.
constexpr uint16_t kDosDate = ((1996 - 1980) << 9) | (5 << 5) | 17;
constexpr uint16_t kDosTime = 12 << 11;

// A DOS name field of `width` bytes, NUL-padded.
std::string NameField(const std::string& name, std::size_t width) {
  std::string field = name.substr(0, width - 1);
  field.resize(width, '\0');
  return field;
}

}  // namespace

std::string StoredArcBytes(const std::vector<ArchiveMember>& members) {
  std::string out;
  for (const ArchiveMember& m : members) {
    out += '\x1a';
    out += '\x02';  // stored, with the original size in the header
    out += NameField(m.name, 13);
    Put32(out, static_cast<uint32_t>(m.bytes.size()));
    Put16(out, kDosDate);
    Put16(out, kDosTime);
    Put16(out, Crc16(m.bytes));
    Put32(out, static_cast<uint32_t>(m.bytes.size()));
    out += m.bytes;
  }
  out += std::string("\x1a\x00", 2);
  return out;
}

std::string StoredZooBytes(const std::vector<ArchiveMember>& members) {
  constexpr uint32_t kTag = 0xFDC4A7DC;
  constexpr uint32_t kArchiveHeader = 34, kEntryHeader = 51;
  std::string out = NameField("ZOO 2.10 Archive.\x1a", 20);
  Put32(out, kTag);
  Put32(out, kArchiveHeader);
  Put32(out, static_cast<uint32_t>(-static_cast<int32_t>(kArchiveHeader)));
  out += '\x02';  // made by 2.0
  out += '\x00';
  auto entry = [&](const ArchiveMember* m, uint32_t next, uint32_t data) {
    Put32(out, kTag);
    out += m ? '\x01' : '\x00';  // directory entry type 1; the last one blank
    out += '\x00';                // stored
    Put32(out, next);
    Put32(out, data);
    Put16(out, m ? kDosDate : 0);
    Put16(out, m ? kDosTime : 0);
    Put16(out, m ? Crc16(m->bytes) : 0);
    Put32(out, m ? static_cast<uint32_t>(m->bytes.size()) : 0);
    Put32(out, m ? static_cast<uint32_t>(m->bytes.size()) : 0);
    out += m ? '\x01' : '\x00';  // needs 1.0 to extract
    out += '\x00';
    out += '\x00';  // not deleted
    out += '\x00';
    Put32(out, 0);  // no comment
    Put16(out, 0);
    out += NameField(m ? m->name : "", 13);
  };
  for (const ArchiveMember& m : members) {
    uint32_t here = static_cast<uint32_t>(out.size());
    uint32_t data = here + kEntryHeader;
    entry(&m, data + static_cast<uint32_t>(m.bytes.size()), data);
    out += m.bytes;
  }
  entry(nullptr, 0, 0);
  return out;
}

std::string StoredLzhBytes(const std::vector<ArchiveMember>& members) {
  std::string out;
  for (const ArchiveMember& m : members) {
    std::string header = "-lh0-";
    Put32(header, static_cast<uint32_t>(m.bytes.size()));
    Put32(header, static_cast<uint32_t>(m.bytes.size()));
    Put16(header, kDosTime);
    Put16(header, kDosDate);
    header += '\x20';  // archive attribute
    header += '\x00';  // header level 0
    header += static_cast<char>(m.name.size());
    header += m.name;
    Put16(header, Crc16(m.bytes));
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    out += static_cast<char>(header.size());
    out += static_cast<char>(sum & 0xff);
    out += header;
    out += m.bytes;
  }
  out += '\0';
  return out;
}

namespace {

// A RAR 4 block: its header's CRC (the low half of the CRC-32 of the rest
// of the header), then the header.
std::string RarBlock(const std::string& header) {
  std::string block;
  Put16(block, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size())) &
                   0xffff));
  return block + header;
}

}  // namespace

std::string StoredRarBytes(const std::vector<ArchiveMember>& members) {
  std::string out = std::string("Rar!\x1a\x07\x00", 7);  // the marker block
  std::string main = "\x73";                              // the archive header
  Put16(main, 0);
  Put16(main, 13);
  Put16(main, 0);
  Put32(main, 0);
  out += RarBlock(main);
  for (const ArchiveMember& m : members) {
    std::string file = "\x74";
    Put16(file, 0x8000);  // a file header always has its data's size
    Put16(file, static_cast<uint32_t>(32 + m.name.size()));
    Put32(file, static_cast<uint32_t>(m.bytes.size()));
    Put32(file, static_cast<uint32_t>(m.bytes.size()));
    file += '\x00';  // made on MS-DOS
    Put32(file, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(m.bytes.data()),
                                            static_cast<uInt>(m.bytes.size()))));
    Put16(file, kDosTime);
    Put16(file, kDosDate);
    file += '\x14';  // needs RAR 2.0
    file += '\x30';  // stored
    Put16(file, static_cast<uint32_t>(m.name.size()));
    Put32(file, 0x20);  // archive attribute
    file += m.name;
    out += RarBlock(file) + m.bytes;
  }
  std::string end = "\x7b";
  Put16(end, 0x4000);
  Put16(end, 7);
  return out + RarBlock(end);
}

std::string StoredCabBytes(const std::vector<ArchiveMember>& members) {
  constexpr uint32_t kHeader = 36, kFolder = 8, kMostBlock = 32768;
  std::string files, data;
  for (const ArchiveMember& m : members) {
    Put32(files, static_cast<uint32_t>(m.bytes.size()));
    Put32(files, static_cast<uint32_t>(data.size()));  // where it starts in the folder
    Put16(files, 0);                                   // in the one folder
    Put16(files, kDosDate);
    Put16(files, kDosTime);
    Put16(files, 0x20);
    files += m.name + '\0';
    data += m.bytes;
  }
  // The folder's bytes in blocks, each with no checksum (0: none kept).
  std::string blocks;
  uint32_t count = 0;
  for (std::size_t at = 0; at < data.size(); at += kMostBlock, ++count) {
    const std::string part = data.substr(at, kMostBlock);
    Put32(blocks, 0);
    Put16(blocks, static_cast<uint32_t>(part.size()));
    Put16(blocks, static_cast<uint32_t>(part.size()));
    blocks += part;
  }
  const uint32_t first_block = kHeader + kFolder + static_cast<uint32_t>(files.size());
  std::string out = "MSCF";
  Put32(out, 0);
  Put32(out, first_block + static_cast<uint32_t>(blocks.size()));
  Put32(out, 0);
  Put32(out, kHeader + kFolder);  // the first file entry
  Put32(out, 0);
  out += '\x03';  // version 1.3
  out += '\x01';
  Put16(out, 1);  // folders
  Put16(out, static_cast<uint32_t>(members.size()));
  Put16(out, 0);  // no flags: no reserve, no previous or next cabinet
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, first_block);
  Put16(out, count);
  Put16(out, 0);  // stored
  return out + files + blocks;
}

std::string GzipBytes(std::string_view data, uint64_t zeros) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return std::string();
  std::string out;
  char block[64 * 1024];
  const std::string nothing(sizeof block, '\0');
  auto feed = [&](const char* bytes, std::size_t count, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    z.avail_in = static_cast<uInt>(count);
    int r = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(block);
      z.avail_out = sizeof block;
      r = deflate(&z, flush);
      out.append(block, sizeof block - z.avail_out);
    } while (r == Z_OK && (z.avail_out == 0 || flush == Z_FINISH));
  };
  for (std::size_t at = 0; at < data.size(); at += nothing.size())
    feed(data.data() + at, std::min(nothing.size(), data.size() - at), Z_NO_FLUSH);
  for (uint64_t left = zeros; left > 0;) {
    const std::size_t step = static_cast<std::size_t>(std::min<uint64_t>(left, nothing.size()));
    feed(nothing.data(), step, Z_NO_FLUSH);
    left -= step;
  }
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

bool WriteWithArchiver(const std::string& host_path, const std::string& program,
                       const std::vector<std::string>& args,
                       const std::vector<ArchiveMember>& members, std::string* why) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& reason) {
    if (why) *why = program + ": " + reason;
    return false;
  };
  if (access(program.c_str(), X_OK) != 0) return fail("not installed");
  std::string scratch = host_path + ".members";
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  argv_text.push_back(fs::absolute(host_path).string());
  for (const ArchiveMember& m : members) {
    fs::path path = fs::path(scratch) / m.name;
    if (m.directory) {
      fs::create_directories(path);
    } else {
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << m.bytes;
    }
    argv_text.push_back(m.name);
  }
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addchdir_np(&files, scratch.c_str());
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  int err = posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  if (err == 0) waitpid(child, &status, 0);
  fs::remove_all(scratch);
  if (err != 0) return fail("cannot be started");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("failed");
  return true;
}

std::vector<DescribedArchive> WriteDescribedArchives(const std::string& dir, std::string* why) {
  const std::string sep(1, '\x02');
  const std::string none = "[No Description Provided]";
  const ArchiveMember readme = {"README.TXT", "Read me first.\r\n"};
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return true;
  };
  auto by = [&](const std::string& name, const std::string& program, const std::vector<ArchiveMember>& m) {
    return WriteWithArchiver(dir + "/" + name, program, {"a", program.find("7z") != std::string::npos ? "-bd" : "-y"}, m, why);
  };
  bool ok = by("GAME.ARJ", "/usr/bin/arj", {readme, {"file_id.diz", "\xdb ARJ Game \xdb\r\nSecond line\r\n"}}) &&
            by("NONE.ARJ", "/usr/bin/arj", {readme}) &&
            by("PACK.7Z", "/usr/bin/7z", {{"File_ID.diz", "Seven\r\n"}, readme}) &&
            put("OLD.ARC", StoredArcBytes({readme, {"File_Id.Diz", "An ARC\r\n\r\n"}})) &&
            put("TOOLS.PAK", StoredArcBytes({{"DESC.SDI", "PAK tools\n"}})) &&
            put("UTIL.ZOO", StoredZooBytes({readme, {"desc.sdi", "ZOO util\r\n"}})) &&
            put("NONE.ZOO", StoredZooBytes({readme})) &&
            put("DEMO.LZH", StoredLzhBytes({{"FILE_ID.DIZ", "LZH demo\r\nTwo\r\n"}, readme})) &&
            WriteArchive(dir + "/SRC.TGZ", "pax", {{"desc.SDI", "Sources\n"}, readme}, {"gzip", "", ""}, why);
  if (!ok) return {};
  return {{"GAME.ARJ", "\xdb ARJ Game \xdb" + sep + "Second line"},
          {"NONE.ARJ", none},
          {"PACK.7Z", "Seven"},
          {"OLD.ARC", "An ARC"},
          {"TOOLS.PAK", "PAK tools"},
          {"UTIL.ZOO", "ZOO util"},
          {"NONE.ZOO", none},
          {"DEMO.LZH", "LZH demo" + sep + "Two"},
          {"SRC.TGZ", "Sources"}};
}
