// The table of archive formats holds: every row is read by the reader it
// names, --test takes exactly the names it says, the catalogue finds the
// description where it says; and --help, the manual page and the README
// list exactly its formats.
#include "services/archive_formats.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/command.h"
#include "describe/archive_search.h"
#include "describe/outside_readers.h"
#include "describe/read_through.h"
#include "describe/unar_search.h"
#include "support/archive_builder.h"
#include "support/host_builder.h"

namespace {

// What each row's sample holds, and the description found in it.
std::vector<ArchiveMember> Members(const ArchiveFormat& format) {
  return {{"FILE_ID.DIZ", std::string("The ") + format.name + " row\r\n"}, {"README.TXT", "Read me first.\r\n"}};
}

// A small archive of the row's format with Members() in it, written by
// whatever here can write it; false, with the reason, when nothing can.
bool WriteSample(const ArchiveFormat& format, const std::string& path, std::string& why) {
  const std::string name = format.name;
  const std::vector<ArchiveMember> members = Members(format);
  auto put = [&](const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return true;
  };
  if (name == "ZIP") return WriteArchive(path, "zip", members, {}, &why);
  if (name == "ARJ") return WriteWithArchiver(path, "/usr/bin/arj", {"a", "-y"}, members, &why);
  if (name == "LHA") return put(StoredLzhBytes(members));
  if (name == "RAR") return put(StoredRarBytes(members));
  if (name == "ARC" || name == "PAK") return put(StoredArcBytes(members));
  if (name == "ZOO") return put(StoredZooBytes(members));
  if (name == "7Z") return WriteWithArchiver(path, "/usr/bin/7z", {"a", "-bd"}, members, &why);
  if (name == "CAB") return put(StoredCabBytes(members));
  // A bare stream holds one file.
  if (name == "GZ") return WriteArchive(path, "raw", {members[0]}, {"gzip", "", ""}, &why);
  if (name == "TGZ") return WriteArchive(path, "pax", members, {"gzip", "", ""}, &why);
  if (name == "ISO") return WriteArchive(path, "iso9660", members, {}, &why);
  if (name == "TAR") return WriteArchive(path, "ustar", members, {}, &why);
  if (name == "CPIO") return WriteArchive(path, "cpio", members, {}, &why);
  if (name == "AR") return WriteArchive(path, "ar", members, {}, &why);
  if (name == "XAR") return WriteArchive(path, "xar", members, {}, &why);
  why = "no sample is written for this row: write one here";
  return false;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text with every run of blanks and line ends made one blank.
std::string Flowed(const std::string& text) {
  std::string flowed;
  for (char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!blank) flowed += c;
    else if (!flowed.empty() && flowed.back() != ' ') flowed += ' ';
  }
  return flowed;
}

// The Unarchiver's formats as a list in parentheses gives them: "ARJ, ARC".
std::string UnarchiverList() {
  std::string list;
  for (const ArchiveFormat& format : kArchiveFormats)
    if (format.reader == FormatReader::kUnarchiver) list += (list.empty() ? "" : ", ") + std::string(format.name);
  return list;
}

}  // namespace

TEST(ArchiveFormats, EveryRowIsReadByTheReaderItNames) {
  HostBuilder host;
  ASSERT_TRUE(FindOutsideTools().found()) << "lsar and unar (the unar package) are not installed";
  std::set<std::string> extensions;
  for (const ArchiveFormat& format : kArchiveFormats) {
    SCOPED_TRACE(format.name);
    EXPECT_EQ(format.reader == FormatReader::kUnarchiver, format.libarchive == LibarchiveFormat::kNone);
    // --test takes a file by its extension, in any letter case; no two
    // rows share one.
    for (const char* extension : format.extensions) {
      if (!*extension) continue;
      EXPECT_TRUE(extensions.insert(extension).second) << extension;
      for (bool lower : {false, true}) {
        std::string file = std::string("UPLOAD.") + extension;
        if (lower)
          for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(FormatOfName(file), &format) << file;
        EXPECT_EQ(HasArchiveExtension(file), format.tested) << file;
      }
    }

    const std::string path = host.root() + "/SAMPLE." + format.name;
    std::string why;
    ASSERT_TRUE(WriteSample(format, path, why)) << why;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    const ArchiveTestLimits limits{UnpackCapFor(static_cast<uint64_t>(st.st_size)), 60000};

    // libarchive alone reads its rows through, and no other.
    const ArchiveTestResult alone = TestOpenArchiveFile(fd, limits, false);
    if (format.reader == FormatReader::kLibarchive) {
      EXPECT_TRUE(alone.tested) << alone.why;
      EXPECT_EQ(alone.findings, std::vector<ArchiveFinding>{});
    } else {
      EXPECT_FALSE(alone.tested);
      EXPECT_EQ(alone.why, kNoOutsideReaders);
      const ArchiveTestResult outside = TestOpenArchiveFile(fd, limits, true);
      EXPECT_TRUE(outside.tested) << outside.why;
      EXPECT_EQ(outside.findings, std::vector<ArchiveFinding>{});
    }

    // The description is found where the row says, by its reader.
    const std::vector<std::string> description = {std::string("The ") + format.name + " row"};
    const ArchiveSearchLimits search;
    const auto deadline = ReaderClock::now() + std::chrono::minutes(1);
    std::vector<std::string> lines;
    const SearchOutcome outcome = SearchWithLibarchive(fd, lines, search, deadline);
    if (format.reader == FormatReader::kLibarchive) {
      EXPECT_EQ(outcome, format.described ? SearchOutcome::kFound : SearchOutcome::kNotReadable);
      EXPECT_EQ(lines, format.described ? description : std::vector<std::string>{});
    } else {
      EXPECT_EQ(outcome, SearchOutcome::kNotReadable);
      EXPECT_EQ(SearchWithUnar(fd, lines, search, deadline), format.described);
      EXPECT_EQ(lines, description);
    }
    close(fd);
  }
}

// --help, the manual page and the README name exactly the table's formats
// where they list them.
TEST(ArchiveFormats, TheHelpTheManualAndTheReadmeListTheTablesFormats) {
  const std::string extensions = TestedExtensionsText();
  ASSERT_FALSE(extensions.empty());

  // --test's row of --help, its lines within 80 columns.
  const std::string help = UsageText();
  const std::size_t row = help.find("\n  --test ");
  ASSERT_NE(row, std::string::npos);
  const std::string test_row = help.substr(row + 1, help.find("\n  --", row + 1) - row);
  const std::string flowed_row = Flowed(test_row);
  const std::size_t open = flowed_row.find('('), close = flowed_row.find(')');
  ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << test_row;
  EXPECT_EQ(flowed_row.substr(open + 1, close - open - 1), extensions);
  std::istringstream lines(test_row);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

  // The manual page's --test: ".BR .ZIP ," a line, then "or", ".BR .TGZ ;".
  const std::string man = FileText(std::string(ORVANTO_SOURCE_DIR) + "/doc/orvanto.1");
  const std::string lead = "An archive is a file of the area whose name ends in\n";
  std::size_t at = man.find(lead);
  ASSERT_NE(at, std::string::npos);
  std::istringstream list(man.substr(at + lead.size()));
  std::string listed;
  for (std::string line; std::getline(list, line);) {
    if (line == "or") continue;
    std::istringstream words(line);
    std::string macro, extension;
    if (!(words >> macro >> extension) || (macro != ".B" && macro != ".BR") || extension[0] != '.') break;
    listed += (listed.empty() ? "" : " ") + extension;
  }
  EXPECT_EQ(listed, extensions);
  const std::string flowed_man = Flowed(man);
  EXPECT_NE(flowed_man.find("formats libarchive does not read (" + UnarchiverList() + ")"), std::string::npos);
  EXPECT_NE(flowed_man.find(UnarchiverFormatsText() + " archives are not tested"), std::string::npos);
  EXPECT_NE(flowed_man.find("does not read (" + UnarchiverList() + " and whatever else"), std::string::npos);

  // The README's --test and its archive reader.
  const std::string readme = Flowed(FileText(std::string(ORVANTO_SOURCE_DIR) + "/README.md"));
  EXPECT_NE(readme.find("whose name ends in `" + extensions + "`"), std::string::npos);
  EXPECT_NE(readme.find("for " + UnarchiverFormatsText() + ". Its findings"), std::string::npos);
  EXPECT_NE(readme.find("libarchive does not read (" + UnarchiverList() + ")"), std::string::npos);
}
