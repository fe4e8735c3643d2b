#include "files/tagged_export.h"

#include "files/file_list.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/dos_errors.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/file_transactions.h"
#include "platform/runtime_stop.h"
#include "text/format.h"

namespace {

constexpr const char* kListName = "Tagged.lst";
// Further description lines start in column 34, under the first.
constexpr int kIndent = kDescriptionColumn - 1;

[[noreturn]] void Stop(DosCode code, const char* what, const std::string& host_path) {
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
  ReplaceResult replaced = ReplaceFile(mapped.host, TaggedListText(), "tagged");
  switch (replaced.failed) {
    case ReplaceFailure::kNone:
      return;
    case ReplaceFailure::kLookUp:
    case ReplaceFailure::kCreate:
    case ReplaceFailure::kForeignLink:
    case ReplaceFailure::kOpenFolder:
    case ReplaceFailure::kForeignFile:
      Stop(FromErrno(replaced.err), "cannot create", replaced.target);
    case ReplaceFailure::kReadOnly:
      Stop(dos_error::kAccessDenied, "cannot create", replaced.target);
    case ReplaceFailure::kWrite:
    case ReplaceFailure::kFlush:
    case ReplaceFailure::kSyncDirectory:
      Stop(dos_error::kWriteFailure, "cannot write", replaced.target);
    case ReplaceFailure::kOwners:
      Stop(FromErrno(replaced.err), "cannot write", replaced.target);
    case ReplaceFailure::kRename:
      Stop(FromErrno(replaced.err), "cannot rename", replaced.target);
  }
}
