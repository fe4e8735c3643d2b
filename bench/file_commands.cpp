// File command speed: a 1 GiB move from the project's file system to a
// tmpfs beside `cp` of the same file, F1 on 10,000 entries (names on disk
// in either letter case) beside the lookup of each path on its own, and
// ALT-D and CTRL-U on 10,000 tagged entries beside the one-by-one walk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/delete_entries.h"
#include "files/file_list.h"
#include "files/move_entries.h"
#include "files/resize_area.h"
#include "listing/entry_file.h"
#include "listing/listing.h"
#include "listing/size_refresh.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos/file_checks.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_backend.h"
#include "platform/terminal/text_screen.h"
#include "records/current_area.h"
#include "support/host_builder.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

template <typename F>
double Millis(F&& f) {
  Clock::time_point start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Fill(int count, bool tagged) {
  Listing.Clear();
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.ZIP", i);
    Listing.Append(EntryLine(name, 1, "01-01-96", "A file uploaded by a caller"), tagged ? 1 : 0);
  }
  ListingEmpty = false;
  TaggedCount = tagged ? static_cast<uint16_t>(count) : 0;
}

void MakeFiles(const std::string& host_dir, int count, bool lower_case) {
  fs::create_directories(host_dir);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, lower_case ? "f%07d.zip" : "F%07d.ZIP", i);
    int fd = open((host_dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      if (write(fd, "x", 1) != 1) std::perror("write");
      close(fd);
    }
  }
}

// The re-size as each entry's path would be looked up on its own.
void RefreshEachPathAlone(const Text& directory) {
  for (int i = 1; i <= Listing.count(); ++i) {
    Text path = directory + EntryName(Listing[i].text);
    uint64_t size = 0;
    bool present = FileExists(path) && !DosFileSize(path.view(), size);
    Listing[i].text = ResizedEntry(Listing[i].text, present ? std::optional<uint64_t>(size) : std::nullopt);
  }
}

void OneByOneUncatalogue() {
  for (int j = 1; j <= Listing.count() && !ListingEmpty;) {
    if (Listing[j].tagged)
      RemoveEntry(j);
    else
      ++j;
  }
}

void MoveBench(HostBuilder& host, double gib) {
  char pattern[] = "/dev/shm/orvanto-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::printf("1 GiB move: no /dev/shm\n");
    return;
  }
  struct stat a, b;
  stat(host.root().c_str(), &a);
  stat(pattern, &b);
  if (a.st_dev == b.st_dev) {
    std::printf("1 GiB move: /dev/shm is on the project's file system\n");
    fs::remove_all(pattern);
    return;
  }
  setenv("ORVANTO_DRIVE_D", pattern, 1);
  fs::create_directories(std::string(pattern) + "/TARGET");
  const std::string source_dir = host.HostPath("C:\\SRC");
  fs::create_directories(source_dir);
  const std::string original = source_dir + "/ORIGINAL.BIN";
  {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    int fd = open(original.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < static_cast<int>(gib * 1024); ++i) {
      block[0] = static_cast<char>(i);
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::perror("write");
    }
    fsync(fd);
    close(fd);
  }
  CurrentAreaPath = "C:\\SRC\\";
  std::vector<double> cp_ms, move_ms;
  for (int round = 0; round < 3; ++round) {
    std::string cp_target = std::string(pattern) + "/cp.bin";
    cp_ms.push_back(Millis([&] {
      std::string command = "cp " + original + " " + cp_target;
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cp failed\n");
    }));
    fs::remove(cp_target);
    // The move's copy, from a second name of the same bytes (the move
    // erases that once the target lists the copy).
    link(original.c_str(), (source_dir + "/MOVED.BIN").c_str());
    bool moved = false;
    move_ms.push_back(Millis([&] { moved = MoveIntoArea("C:\\SRC\\MOVED.BIN", "D:\\TARGET\\", 1); }));
    if (!moved) std::fprintf(stderr, "move failed\n");
    fs::remove(source_dir + "/MOVED.BIN");
    fs::remove(std::string(pattern) + "/TARGET/MOVED.BIN");
  }
  double cp_best = *std::min_element(cp_ms.begin(), cp_ms.end());
  double move_best = *std::min_element(move_ms.begin(), move_ms.end());
  std::printf("%.0f GiB move to another file system  %9.1f ms   cp %9.1f ms   ratio %5.2f (best of 3)\n",
              gib, move_best, cp_best, move_best / cp_best);
  fs::remove_all(pattern);
  fs::remove(original);
}

}  // namespace

// file_commands [GiB to move, 0 for none] [--slow: the lower-case lookups one by one too]
int main(int argc, char** argv) {
  const bool slow_too = argc > 2 && std::string(argv[2]) == "--slow";
  HostBuilder host;
  host.MapDrive('C');
  host.Enter();
  HeadlessBackend screen;
  SetBackend(&screen);
  Window(2, 6, 79, 19);
  constexpr int kEntries = 10000;

  for (bool lower : {false, true}) {
    std::string dir = lower ? "C:\\LOWER\\" : "C:\\UPPER\\";
    MakeFiles(host.HostPath(dir), kEntries, lower);
    CurrentAreaPath = dir;
    Fill(kEntries, false);
    double f1 = Millis([] { RefreshSizes(); });
    std::printf("F1 on 10,000 entries, %s names on disk %9.2f ms", lower ? "lower-case" : "upper-case",
                f1);
    // Looking each path up alone scans the directory for every name whose
    // case differs: about a minute here, so only on request.
    if (!lower || slow_too) {
      Fill(kEntries, false);
      std::printf("   each path alone %9.2f ms", Millis([&] { RefreshEachPathAlone(dir); }));
    }
    std::printf("\n");
  }

  {
    Fill(kEntries, true);
    double walk = Millis([] {
      TaggedWalk walk;
      while (walk.Next()) walk.Remove();
    });
    Fill(kEntries, true);
    double one_by_one = Millis([] { OneByOneUncatalogue(); });
    std::printf("CTRL-U on 10,000 tagged entries       %9.2f ms   one by one %9.2f ms\n", walk,
                one_by_one);
  }

  {
    // A CD-ROM area: the walk alone, nothing erased.
    CurrentAreaPath = "C:\\CD\\";
    CurrentAreaCdRom = true;
    Fill(kEntries, true);
    screen.AddChar('y');
    screen.AddChar(' ');  // the notice, shown once before the walk
    FileListView view;
    std::printf("ALT-D on 10,000 tagged, CD-ROM area     %9.2f ms\n",
                Millis([&] { DeleteTaggedFiles(view); }));
    CurrentAreaCdRom = false;
  }

  for (bool lower : {false, true}) {
    std::string dir = lower ? "C:\\DLOWER\\" : "C:\\DUPPER\\";
    std::string same = host.HostPath(lower ? "C:\\RMLOWER" : "C:\\RMUPPER");
    MakeFiles(host.HostPath(dir), kEntries, lower);
    MakeFiles(same, kEntries, lower);
    sync();
    double rm = Millis([&] {
      std::string command = "find " + same + " -type f -delete";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "find failed\n");
    });
    CurrentAreaPath = dir;
    Fill(kEntries, true);
    screen.AddChar('y');
    FileListView view;
    double alt_d = Millis([&] { DeleteTaggedFiles(view); });
    std::printf("ALT-D on 10,000 tagged files, %s %9.2f ms   find -delete %9.2f ms   ratio %5.2f\n",
                lower ? "lower-case" : "upper-case", alt_d, rm, alt_d / rm);
  }

  double gib = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (gib > 0) MoveBench(host, gib);
  SetBackend(nullptr);
  return 0;
}
