#include "files/tagged_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_list.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/backup_file.h"
#include "platform/dos_errors.h"
#include "platform/dos_path.h"
#include "platform/file_directory.h"
#include "platform/file_ops.h"
#include "platform/file_ownership.h"
#include "platform/runtime_stop.h"
#include "platform/temp_files.h"
#include "text/format.h"

namespace {

constexpr const char* kListName = "Tagged.lst";
// Further description lines start in column 34, under the first.
constexpr int kIndent = kDescriptionColumn - 1;

[[noreturn]] void Stop(int code, const char* what, const std::string& host_path) {
  RunTimeStop(code, what, kListName, AbsoluteHostPath(host_path));
}

}  // namespace

Text RepeatChar(char c, int n) {
  Text text;
  for (int i = 0; i < n; ++i) text += c;
  return text;
}

std::string TaggedListText() {
  std::string out = NumberText(TaggedCount).str() + " tagged files!\r\n\r\n";
  const std::string indent = RepeatChar(' ', kIndent).str();
  for (int i = 1; i <= Listing.count(); ++i) {
    if (Listing[i].tagged == 0) continue;
    const Text& text = Listing[i].text;
    for (std::size_t p = 0; p < text.size(); ++p) {
      if (text[p] != kDescriptionSeparator) {
        out += text[p];
        continue;
      }
      // The character after a separator always goes on the new line, even
      // another separator.
      out += "\r\n" + indent;
      if (p + 1 < text.size()) out += text[++p];
    }
    out += "\r\n";
  }
  return out;
}

void ExportTagged() {
  // The file a DOS lookup of the name finds (an existing one in any letter
  // case, else TAGGED.LST), followed through a symbolic link.
  MappedPath mapped = MapDosPath(kListName);
  if (mapped.error) Stop(mapped.error, "cannot create", mapped.host);
  std::string target;
  if (int err = ResolveRewriteTarget(mapped.host, target))
    Stop(DosErrorFromErrno(err), "cannot create", mapped.host);
  struct stat old;
  const bool replacing = stat(target.c_str(), &old) == 0;
  // DOS cannot create over a read-only file; neither does the rename.
  if (replacing && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0))
    Stop(dos_error::kAccessDenied, "cannot create", target);

  TempFile temp;
  if (int err = temp.Create(DirectoryPartOf(target), "tagged"))
    Stop(DosErrorFromErrno(err), "cannot create", target);
  auto fail = [&temp, &target](int code, const char* what) {
    temp.Discard();
    Stop(code, what, target);
  };
  const std::string text = TaggedListText();
  if (file_ops::Write(temp.fd(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    fail(dos_error::kWriteFailure, "cannot write");
  int owners = replacing ? KeepOwnershipOf(target, temp.fd()) : GiveNewFileOwnership(temp.fd(), target);
  if (owners != 0) fail(DosErrorFromErrno(owners), "cannot write");
  if (file_ops::Fsync(temp.fd()) != 0) fail(dos_error::kWriteFailure, "cannot write");
  if (int err = temp.RenameOver(target)) fail(DosErrorFromErrno(err), "cannot rename");
}
