#include "files/tagged_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "files/file_list.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/runtime_stop.h"
#include "screen/format.h"

namespace {

constexpr const char* kListName = "Tagged.lst";
// Further description lines start in column 34, under the first.
constexpr int kIndent = kDescriptionColumn - 1;

[[noreturn]] void Stop(int code, const char* what, const std::string& host_path) {
  RunTimeStop(code, what, kListName, AbsoluteHostPath(host_path));
}

// Where the list goes: the file a DOS lookup of the name finds, followed
// through a symbolic link to the file it stands for.
std::string ListHostPath() {
  MappedPath mapped = MapDosPath(kListName);
  if (mapped.error) Stop(mapped.error, "cannot create", mapped.host);
  struct stat st;
  if (lstat(mapped.host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (!realpath(mapped.host.c_str(), resolved)) Stop(DosErrorFromErrno(errno), "cannot create", mapped.host);
    return resolved;
  }
  return mapped.host;
}

std::string DirectoryOf(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? std::string() : host_path.substr(0, slash + 1);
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
  const std::string target = ListHostPath();
  struct stat old;
  bool replacing = stat(target.c_str(), &old) == 0;
  // DOS cannot create over a read-only file; neither does the rename.
  if (replacing && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0))
    Stop(dos_error::kAccessDenied, "cannot create", target);

  const std::string temp =
      DirectoryOf(target) + ".orvanto-tagged-" + std::to_string(getpid());
  file_ops::Unlink(temp.c_str());  // one left by an earlier run of this process id
  TextWriter writer;
  if (int e = writer.CreateNewHost(temp, kListName)) Stop(e, "cannot create", temp);
  auto fail = [&temp](int code, const char* what) {
    file_ops::Unlink(temp.c_str());
    Stop(code, what, temp);
  };
  if (int e = writer.WriteBytes(TaggedListText())) fail(e, "cannot write");
  if (int e = writer.Sync()) fail(e, "cannot write");
  if (int e = writer.Close()) fail(e, "cannot close");
  if (replacing) chmod(temp.c_str(), old.st_mode & 07777);
  if (file_ops::Rename(temp.c_str(), target.c_str(), true) != 0)
    fail(DosErrorFromErrno(errno), "cannot rename");
}
