#include "support/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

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
