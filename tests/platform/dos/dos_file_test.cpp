#include "platform/dos/dos_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/seam/file_ops.h"
#include "support/host_builder.h"
#include "support/nonregular_files.h"

namespace {

std::vector<std::string> ReadAllLines(const std::string& path) {
  TextReader reader;
  EXPECT_EQ(reader.Open(path), DosCode());
  std::vector<std::string> lines;
  bool end = false;
  do {
    std::string line;
    EXPECT_EQ(reader.ReadLine(line, end), DosCode());
    lines.push_back(line);
  } while (!end);
  EXPECT_EQ(reader.Close(), DosCode());
  return lines;
}

// The host appending as it does (O_APPEND, a line in one write) at one
// file operation of ours.
std::string g_host_file, g_host_bytes;

void HostAppends() {
  int fd = open(g_host_file.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return;
  if (write(fd, g_host_bytes.data(), g_host_bytes.size()) < 0) g_host_bytes = "failed";
  close(fd);
}

// Number of the nth operation of kind op in trace (from 1), 0 when none.
long NthOperation(const std::vector<FileOp>& trace, FileOp op, int nth) {
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i] == op && --nth == 0) return static_cast<long>(i) + 1;
  return 0;
}

}  // namespace

TEST(TextReader, LineEndsCtrlZAndTheCut) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {""}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\nB\r\n", {"A\nB"}},
      {"A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"A\r\n\x1a" "B\r\n", {"A"}},
      {"A\x1a" "B\r\n", {"A"}},
      {"\x1a", {""}},
      {std::string(300, 'x') + "\r\nNEXT\r\n", {std::string(255, 'x'), "NEXT"}},
      // No CR anywhere in the file: LF ends the lines.
      {"A\nB\n", {"A", "B"}},
      {"A\nB", {"A", "B"}},
      {"A\n\nB\n", {"A", "", "B"}},
      {"A\nB\n\x1a" "C\n", {"A", "B"}},
      {"\n", {""}},
      {std::string(300, 'x') + "\nNEXT\n", {std::string(255, 'x'), "NEXT"}},
      // One CR anywhere, even behind the Ctrl-Z: LF is an ordinary character.
      {"A\nB\x1a\r\n", {"A\nB"}},
      {"A\nB\nC\r", {"A\nB\nC"}},
  };
  for (const Case& c : cases) {
    HostBuilder host;
    host.WriteFile("T.TXT", c.bytes);
    EXPECT_EQ(ReadAllLines(host.HostPath("T.TXT")), c.lines) << c.bytes;
  }
}

TEST(TextReader, LongLinesAcrossTheBuffer) {
  HostBuilder host;
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += std::string(100 + i % 300, 'a' + i % 26) + "\r\n";
  host.WriteFile("T.TXT", bytes);
  std::vector<std::string> lines = ReadAllLines(host.HostPath("T.TXT"));
  ASSERT_EQ(lines.size(), 2000u);
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(lines[i], std::string(std::min(255, 100 + i % 300), 'a' + i % 26)) << i;
}

// The views of ReadLineView are the lines ReadLine gives, also where a line,
// its CR LF or a Ctrl-Z falls on the edge of the reader's 64 KiB buffer,
// and with the two calls taken in turn on one reader.
TEST(TextReader, ViewsGiveTheLinesReadLineGives) {
  constexpr std::size_t kBuffer = 64 * 1024;
  auto filler = [](std::size_t bytes, const std::string& end) {
    std::string lines;
    while (lines.size() + 100 + end.size() < bytes) lines += std::string(98, 'f') + end;
    return lines + std::string(bytes - lines.size() - end.size(), 'g') + end;
  };
  const std::string cases[] = {
      "A\r\nB\r\n",
      "A\r\n\x1a" "B\r\n",
      "A\x1a" "B\r\n",
      "A\nB\n",
      std::string(300, 'x') + "\r\nNEXT\r\n",
      // The buffer ends: after the LF, on the CR, inside the line, on the LF
      // of a file without CR, right before a Ctrl-Z.
      filler(kBuffer, "\r\n") + "AFTER\r\n",
      filler(kBuffer - 1, "\r") + "\nAFTER\r\n",
      filler(kBuffer - 1, "\r") + "AFTER\r\n",
      filler(kBuffer - 40, "\r\n") + std::string(90, 'L') + "\r\nAFTER",
      filler(kBuffer, "\n") + "AFTER\n",
      filler(kBuffer, "\r\n") + "\x1a" "NOT\r\n",
      filler(2 * kBuffer + 7, "\r\n") + std::string(400, 'W') + "\r\nAFTER\r\n",
  };
  for (const std::string& bytes : cases) {
    HostBuilder host;
    host.WriteFile("T.TXT", bytes);
    const std::vector<std::string> want = ReadAllLines(host.HostPath("T.TXT"));
    for (int turns : {0, 1}) {
      TextReader reader;
      ASSERT_EQ(reader.Open(host.HostPath("T.TXT")), DosCode());
      std::vector<std::string> lines;
      bool end = false;
      do {
        if (turns && lines.size() % 3 == 2) {
          std::string line;
          ASSERT_EQ(reader.ReadLine(line, end), DosCode());
          lines.push_back(line);
        } else {
          std::string_view line;
          ASSERT_EQ(reader.ReadLineView(line, end), DosCode());
          lines.emplace_back(line);
        }
      } while (!end);
      ASSERT_EQ(lines, want) << bytes.size() << " turns " << turns;
    }
  }
}

TEST(TextReader, MissingFileIsFileNotFound) {
  HostBuilder host;
  TextReader reader;
  EXPECT_EQ(reader.Open(host.HostPath("NONE.TXT")), DosCode(2));
  EXPECT_EQ(reader.Open(host.HostPath("NODIR/NONE.TXT")), DosCode(3));
}

TEST(TextWriter, WritesCrLfAndAppendsOverACtrlZ) {
  HostBuilder host;
  std::string path = host.HostPath("T.TXT");
  {
    TextWriter writer;
    ASSERT_EQ(writer.Create(path), DosCode());
    EXPECT_EQ(writer.WriteLine("one"), DosCode());
    EXPECT_EQ(writer.WriteLine(""), DosCode());
    EXPECT_EQ(writer.Close(), DosCode());
  }
  EXPECT_EQ(host.ReadFile("T.TXT"), "one\r\n\r\n");
  host.WriteFile("T.TXT", "one\r\n\x1a\x1a");
  {
    TextWriter writer;
    ASSERT_EQ(writer.OpenAppend(path), DosCode());
    EXPECT_EQ(writer.WriteLine("two"), DosCode());
    EXPECT_EQ(writer.Close(), DosCode());
  }
  EXPECT_EQ(host.ReadFile("T.TXT"), "one\r\ntwo\r\n");
  // A Ctrl-Z further back than 128 bytes from the end is left alone (and
  // the text after it, left without a line end, is given one).
  host.WriteFile("T.TXT", "a\r\n\x1a" + std::string(200, 'b'));
  {
    TextWriter writer;
    ASSERT_EQ(writer.OpenAppend(path), DosCode());
    EXPECT_EQ(writer.WriteLine("c"), DosCode());
    EXPECT_EQ(writer.Close(), DosCode());
  }
  EXPECT_EQ(host.ReadFile("T.TXT"), "a\r\n\x1a" + std::string(200, 'b') + "\r\nc\r\n");
}

TEST(TextWriter, FailedWriteAndCloseAreWriteFailures) {
  HostBuilder host;
  std::string path = host.HostPath("T.TXT");
  TextWriter writer;
  ASSERT_EQ(writer.Create(path), DosCode());
  EXPECT_EQ(writer.WriteLine("one"), DosCode());
  file_faults::FailNth(1, Errno(ENOSPC));
  EXPECT_EQ(writer.Close(), DosCode(101));
  file_faults::Reset();
  TextWriter second;
  ASSERT_EQ(second.Create(path), DosCode());
  file_faults::FailNth(1, Errno(EIO));
  EXPECT_EQ(second.Close(), DosCode(101));
  EXPECT_EQ(file_faults::LastOp(), FileOp::kClose);
  file_faults::Reset();
}

TEST(RecordFile, ReadsWholeRecordsAndReportsReadPastEnd) {
  HostBuilder host;
  host.WriteFile("R.DAT", std::string(256, 'a') + std::string(100, 'b'));
  RecordFile file;
  ASSERT_EQ(file.Open(host.HostPath("R.DAT"), 256), DosCode());
  uint64_t count = 0;
  EXPECT_EQ(file.RecordCount(count), DosCode());
  EXPECT_EQ(count, 1u);
  char record[256];
  EXPECT_EQ(file.Read(0, record), DosCode());
  EXPECT_EQ(record[255], 'a');
  EXPECT_EQ(file.Read(1, record), DosCode(100));
  EXPECT_EQ(file.Close(), DosCode());
}

TEST(RecordFile, OpensForWritingEvenToRead) {
  HostBuilder host;
  host.WriteFile("R.DAT", std::string(256, 'a'));
  chmod(host.HostPath("R.DAT").c_str(), 0444);
  RecordFile file;
  EXPECT_EQ(file.Open(host.HostPath("R.DAT"), 256), DosCode(5));  // for root too
  EXPECT_EQ(RecordFile().Open(host.HostPath("NONE.DAT"), 256), DosCode(2));
}

TEST(FileFaults, CountsOperationsAndFailsTheChosenOne) {
  HostBuilder host;
  host.WriteFile("R.DAT", std::string(256, 'a'));
  // A name in the current directory: its mapping is one look at the name.
  host.Enter();
  file_faults::FailNth(0, Errno());
  {
    RecordFile file;
    ASSERT_EQ(file.Open("R.DAT", 256), DosCode());
    char record[256];
    EXPECT_EQ(file.Read(0, record), DosCode());
    EXPECT_EQ(file.Close(), DosCode());
  }
  EXPECT_EQ(file_faults::Count(), 4);
  file_faults::FailNth(3, Errno(EIO));
  {
    RecordFile file;
    ASSERT_EQ(file.Open("R.DAT", 256), DosCode());
    char record[256];
    EXPECT_EQ(file.Read(0, record), DosCode(101));
    EXPECT_EQ(file.Close(), DosCode());
  }
  file_faults::Reset();
}

TEST(TextWriter, AReadOnlyFileIsNeitherOpenedForWritingNorEmptied) {
  HostBuilder host;
  host.WriteFile("RO.TXT", "keep me");
  chmod(host.HostPath("RO.TXT").c_str(), 0444);
  host.Enter();
  TextWriter create, append;
  EXPECT_EQ(create.Create("RO.TXT"), DosCode(5));
  EXPECT_EQ(append.OpenAppend("RO.TXT"), DosCode(5));
  EXPECT_EQ(host.ReadFile("RO.TXT"), "keep me");
}

TEST(DosFile, OnlyRegularFilesAreOpenedAndNoOpenWaits) {
  HostBuilder host;
  MakeFifo(host.HostPath("FIFO"));
  MakeSymlink(host.HostPath("ZERO"), "/dev/zero");
  MakeSocket(host.HostPath("SOCKET"));
  host.MakeDir("DIR");
  host.WriteFile("R.DAT", std::string(256, 'a'));
  MakeSymlink(host.HostPath("LINK"), host.HostPath("R.DAT"));
  for (const char* name : {"FIFO", "ZERO", "SOCKET", "DIR"}) {
    std::string path = host.HostPath(name);
    TextReader reader;
    EXPECT_EQ(reader.Open(path), DosCode(5)) << name;
    EXPECT_TRUE(reader.not_regular()) << name;
    EXPECT_FALSE(reader.is_open()) << name;
    RecordFile record, readonly;
    EXPECT_EQ(record.Open(path, 256), DosCode(5)) << name;
    EXPECT_EQ(readonly.OpenForReading(path, 256), DosCode(5)) << name;
    TextWriter append;
    EXPECT_EQ(append.OpenAppend(path), DosCode(5)) << name;
    EXPECT_TRUE(append.not_regular()) << name;
  }
  TextReader missing;
  EXPECT_EQ(missing.Open(host.HostPath("NONE")), DosCode(2));
  EXPECT_FALSE(missing.not_regular());
  // A link to a regular file is that file, opened as usual and blocking.
  RecordFile linked;
  ASSERT_EQ(linked.OpenForReading(host.HostPath("LINK"), 256), DosCode());
  EXPECT_EQ(fcntl(linked.fd(), F_GETFL) & O_NONBLOCK, 0);
  char record[256];
  EXPECT_EQ(linked.Read(0, record), DosCode());
  EXPECT_EQ(linked.Close(), DosCode());
}

TEST(RecordFile, OpensForReadingAFileThatCannotBeWritten) {
  HostBuilder host;
  host.WriteFile("R.DAT", std::string(256, 'a'));
  chmod(host.HostPath("R.DAT").c_str(), 0444);
  RecordFile file;
  ASSERT_EQ(file.OpenForReading(host.HostPath("R.DAT"), 256), DosCode());
  char record[256];
  EXPECT_EQ(file.Read(0, record), DosCode());
  EXPECT_EQ(file.Write(0, record), DosCode(101));
  EXPECT_EQ(file.Close(), DosCode());
}

TEST(TextReader, ACrFarIntoTheFileKeepsLfOrdinary) {
  // The first CR lies past the first buffer of text: the whole file counts.
  HostBuilder host;
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += std::string(99, 'a') + "\n";
  host.WriteFile("CR.TXT", bytes + "end\r\n");
  host.WriteFile("LF.TXT", bytes);
  std::vector<std::string> cr = ReadAllLines(host.HostPath("CR.TXT"));
  ASSERT_EQ(cr.size(), 1u);
  EXPECT_EQ(cr[0], bytes.substr(0, 255));
  std::vector<std::string> lf = ReadAllLines(host.HostPath("LF.TXT"));
  ASSERT_EQ(lf.size(), 2000u);
  EXPECT_EQ(lf[1999], std::string(99, 'a'));
}

TEST(TextWriter, AppendsWithTheFilesOwnLineEnd) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"one\ntwo\n", "one\ntwo\nnew\n"},
      {"one\ntwo", "one\ntwo\nnew\n"},
      {"one\r\ntwo", "one\r\ntwo\r\nnew\r\n"},
      {"one\r\ntwo\r", "one\r\ntwo\r\nnew\r\n"},
      {"one\r\ntwo\x1a", "one\r\ntwo\r\nnew\r\n"},
      {"one\n\x1a", "one\nnew\n"},
      {"one\r\ntwo\n", "one\r\ntwo\nnew\r\n"},
      {"", "new\r\n"},
      {"\x1a", "new\r\n"},
  };
  for (const Case& c : cases) {
    HostBuilder host;
    host.WriteFile("T.TXT", c.before);
    TextWriter writer;
    ASSERT_EQ(writer.OpenAppend(host.HostPath("T.TXT")), DosCode());
    EXPECT_EQ(writer.WriteLine("new"), DosCode());
    EXPECT_EQ(writer.Close(), DosCode());
    EXPECT_EQ(host.ReadFile("T.TXT"), c.after) << c.before;
  }
}

// The host appends between our look at the file and our write, or finishes
// its line while we wait: its bytes stay as it wrote them and our line
// follows them whole.
TEST(TextWriter, AnAppendGoesAfterWhatTheHostAppendedMeanwhile) {
  struct Case {
    std::string before;
    FileOp op;  // the host writes right before our nth operation of this kind
    int nth;
    std::string host, after;
  } cases[] = {
      // Our write after the look at the end: the end has moved on.
      {"one\r\n", FileOp::kWrite, 1, "HOST\r\n", "one\r\nHOST\r\nnew\r\n"},
      // The same after a Ctrl-Z was cut (the cut is write 1).
      {"one\r\n\x1a", FileOp::kWrite, 2, "HOST\r\n", "one\r\nHOST\r\nnew\r\n"},
      // The host finishes its line while we wait for it (the second look).
      {"one\r\nHO", FileOp::kStat, 2, "ST\r\n", "one\r\nHOST\r\nnew\r\n"},
      {"one\nHO", FileOp::kStat, 2, "ST\n", "one\nHOST\nnew\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    HostBuilder host;
    g_host_file = host.HostPath("T.TXT");
    g_host_bytes = c.host;
    auto append = [&] {
      TextWriter writer;
      ASSERT_EQ(writer.OpenAppend(g_host_file), DosCode());
      EXPECT_EQ(writer.WriteLine("new"), DosCode());
      EXPECT_EQ(writer.Close(), DosCode());
    };
    std::vector<FileOp> trace;
    host.WriteFile("T.TXT", c.before);
    file_faults::FailNth(0, Errno());
    file_faults::Trace(&trace);
    append();
    file_faults::Trace(nullptr);
    long n = NthOperation(trace, c.op, c.nth);
    ASSERT_GT(n, 0);
    host.WriteFile("T.TXT", c.before);
    file_faults::HookNth(n, HostAppends);
    append();
    file_faults::Reset();
    EXPECT_EQ(host.ReadFile("T.TXT"), c.after);
  }
}
