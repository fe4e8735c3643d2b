// HostBuilder: a small BBS host directory in a fresh temporary folder, for
// tests, benchmarks and the sample host of `make run`.
//
//   HostBuilder host;                          // empty folder under $TMPDIR
//   host.MapDrive('C');                        // <root>/drive_c, ORVANTO_DRIVE_C set
//   host.MakeDir("C:\\FILES\\");               // DOS paths go through the drive map
//   host.WriteAreas({{"Uploads", "C:\\FILES\\"}, {"Old", "C:\\OLD\\", {}, true}});
//   host.WriteNode("C:\\SF\\", "C:\\CDLISTS\\");
//   host.WriteListing("C:\\FILES\\SFFILES.BBS", {"Banner"},
//                     {EntryLine("FILE.ZIP", 512, "05-17-96", "A file")});
//   host.MakeSizedFile("C:\\FILES\\FILE.ZIP", 512);
//   host.Enter();                              // chdir into the root
//
// A path given to any method is a DOS path with a drive letter (mapped via
// the drives set up with MapDrive), or a path relative to the root folder
// ("SFFAREA.DAT", "sub/x"), or a Unix absolute path. Record files are
// written byte by byte at their on-disk offsets. On destruction the old
// working directory and environment are restored and the folder removed
// (unless Keep() was called).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct HostArea {
  std::string name;       // record offset 2 (length byte + characters)
  std::string directory;  // record offset 43, as stored (keep the trailing backslash)
  bool cd_rom = false;    // record offset 167
  bool free_slot = false; // record offset 169
};

struct HostSystem {
  uint8_t line_count = 4;      // offset 27
  std::string sysop = "Sysop"; // offset 123
  uint8_t capitalise = 0;      // offset 155
  uint8_t uploader = 0;        // offset 157
};

class HostBuilder {
 public:
  HostBuilder();
  ~HostBuilder();
  HostBuilder(const HostBuilder&) = delete;
  HostBuilder& operator=(const HostBuilder&) = delete;

  // Builds in an existing (or to be created) folder instead of a temporary
  // one; such a folder is never removed.
  explicit HostBuilder(const std::string& root);

  const std::string& root() const { return root_; }
  // Host path of a DOS path, a root-relative path or an absolute path.
  std::string HostPath(const std::string& path) const;

  // Creates <root>/<folder> (default drive_<x>) and sets ORVANTO_DRIVE_<X>.
  std::string MapDrive(char letter, const std::string& folder = "");
  // Unsets ORVANTO_DRIVE_<X> (restored on destruction like the others).
  void UnmapDrive(char letter);

  // chdir into the root (or into a path below it); undone on destruction.
  void Enter(const std::string& path = "");

  void MakeDir(const std::string& path);  // with all parents
  void WriteFile(const std::string& path, const std::string& bytes);
  // A file of exactly size bytes (sparse beyond the first byte).
  void MakeSizedFile(const std::string& path, uint64_t size);
  std::string ReadFile(const std::string& path) const;
  bool Exists(const std::string& path) const;
  void Remove(const std::string& path);
  // Waits (a clock tick at most) until the file system's coarse clock has
  // left the tick of the file's or directory's last change: from then on
  // its times show every further change, and a program that stamps it
  // takes the same steps however soon it runs.
  void WaitForTheClockToPass(const std::string& path) const;

  // SFFAREA.DAT (or another name) in the root: one 256-byte record per area;
  // extra_bytes are appended after the last record (a short trailing part).
  void WriteAreas(const std::vector<HostArea>& areas, const std::string& file = "SFFAREA.DAT",
                  int extra_bytes = 0);
  // SFFAREA.DAT of `count` empty areas, "Area number <n>" in C:\AREA<n>\,
  // and the node record: the board the screen benchmarks start on.
  void WriteNumberedBoard(int count);
  // sfnode.dat in the root: system directory at 18, CD list directory at 47.
  // The texts are stored as given (a length byte, then the characters, so a
  // long text runs on over the next field exactly as the host would store it).
  void WriteNode(const std::string& system_dir, const std::string& cd_list_dir,
                 int length = 256);
  // SFSYSTEM.DAT in the given directory (DOS path, "" = root).
  void WriteSystem(const std::string& directory, const HostSystem& system, int length = 256);
  // CONFS.DAT in the root, exactly these bytes.
  void WriteConfs(const std::vector<uint8_t>& kinds);

  // A listing: header lines, then entry lines, each ended by CR LF; a Ctrl-Z
  // after them when ctrl_z is set.
  void WriteListing(const std::string& path, const std::vector<std::string>& header,
                    const std::vector<std::string>& entries, bool ctrl_z = false);

  // Keeps the folder after destruction (for `make run`).
  void Keep() { keep_ = true; }

 private:
  struct SavedEnv {
    std::string name;
    std::optional<std::string> value;
  };
  void SaveEnv(const std::string& name);

  std::string root_;
  bool temporary_ = false;
  bool keep_ = false;
  std::optional<std::string> old_cwd_;
  std::vector<SavedEnv> saved_env_;
};

// A 256-byte record of zeros with a length-prefixed text at offset; the
// text is written as given, even past the next field (callers cut it).
void PutRecordText(std::string& record, int offset, const std::string& text);

// The size column as the program writes it: comma groups, "0," below 1000.
std::string SizeColumnText(uint64_t size);
// A proper entry line: name padded to 12, size right-aligned in 9, two
// spaces, the MM-DD-YY date, two spaces, the description.
std::string EntryLine(const std::string& name, uint64_t size, const std::string& date,
                      const std::string& description);
// The same with the 9-column size field given as text ("  OFFLINE").
std::string EntryLineWithSizeField(const std::string& name, const std::string& size_field,
                                   const std::string& date, const std::string& description);

// Waits until the clock file times come from has passed the last change
// of every file in the directories (host paths): from then on the times
// alone show a change, so a rewrite compares without reading and every run
// of it makes the same operations.
void SettleTimes(const std::vector<std::string>& dirs);

// Runs fn with program ends (run-time stops) turned into a result: the
// exit code and report line, or nothing when fn returned normally. It
// installs its own end hook and removes it after; inside a ScreenHarness
// test catch ProgramEnded instead.
struct CaughtEnd {
  int code;
  std::string report;
};
std::optional<CaughtEnd> CatchProgramEnd(void (*fn)(void*), void* context);
template <typename F>
std::optional<CaughtEnd> CatchProgramEnd(F&& f) {
  return CatchProgramEnd([](void* p) { (*static_cast<F*>(p))(); }, &f);
}
