// The description an uploader packs into an archive (FILE_ID.DIZ, or
// DESC.SDI), read in place by the archive reader program: nothing is
// extracted or written, and a file that is not an archive, or a broken one,
// is simply no answer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/reader_process.h"

// What a search may cost before it gives up.
struct ArchiveSearchLimits {
  std::size_t max_description_bytes = 64 * 1024;
  long max_milliseconds = 2000;
  // Whether the reader may start The Unarchiver's tools for the formats
  // libarchive does not read (a fuzz run keeps to libarchive).
  bool outside_readers = true;
};

// Looks inside the file (a host path) for FILE_ID.DIZ, then DESC.SDI, at the
// archive's top level, in any letter case (the first such entry counts). On
// success fills `lines` with the description's lines as CP437 bytes (see
// DescriptionTextLines) and answers true. False, with `lines` emptied, for
// a file that is not an archive (or not a regular file, or one reached
// through a link another user planted), a damaged or encrypted one, a
// description larger than the byte limit or with no text at all, a search
// that runs past the time limit, or when the archive reader is missing or
// fails. Never writes to disk, never stops the program.
// The search runs in orvanto-describe (DescribeProgram), started for it and
// killed when the time is up, so neither an archive that unpacks without
// end nor a fault in the archive code can hold up or end the program.
// Within a DescriptionRun the search goes to the run's reader instead.
bool ReadArchiveDescription(const std::string& host_path, std::vector<std::string>& lines);
bool ReadArchiveDescription(const std::string& host_path, std::vector<std::string>& lines,
                            const ArchiveSearchLimits& limits);

// While one lives, every description is read by one archive reader kept
// for the run (a catalogue run: F8, --catalog), started with the first and
// ended with the run, so that its start is paid once and not for each
// file. Each archive keeps the limits it would have alone: its time counts
// from its request, and its memory and processor time are its own (a
// reader that hangs, fails or is left holding memory is ended, and the
// next archive gets a new one). Runs nest; the innermost is used.
class DescriptionRun {
 public:
  DescriptionRun();
  ~DescriptionRun();
  DescriptionRun(const DescriptionRun&) = delete;
  DescriptionRun& operator=(const DescriptionRun&) = delete;

  bool Read(const std::string& host_path, std::vector<std::string>& lines,
            const ArchiveSearchLimits& limits);

 private:
  ReaderSession session_;
  DescriptionRun* outer_;
};

// Starts the archive reader on the open archive, its answer written to
// answer_fd; the child's pid, or -1 with errno set. The reader ends when
// the calling process does.
pid_t StartDescribeProcess(int archive_fd, int answer_fd, const ArchiveSearchLimits& limits);

// The reader's answer as it sends it: the length of the rest, then "1" and
// the lines joined by LF (lines hold no LF), or "0".
std::string DescriptionMessage(bool found, const std::vector<std::string>& lines);
bool ParseDescriptionMessage(const std::string& message, std::vector<std::string>& lines);

// Bounds what this process may allocate from now on to what one search
// needs, as the search process does before it searches.
void LimitSearchMemory();

// A description file's bytes as lines: a line ends at CR LF, LF or a lone
// CR; a Ctrl-Z (26) ends the text, as it ends every DOS text file (what may
// follow it, such as a SAUCE record, is not text); every other byte below 32
// becomes a space; trailing spaces of each line and blank lines at the end
// are dropped. Bytes from 127 up are kept as they are.
std::vector<std::string> DescriptionTextLines(std::string_view bytes);
