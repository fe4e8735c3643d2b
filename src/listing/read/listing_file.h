// Reading a listing file, the one way every reader of a listing takes: its
// lines sorted into header lines (the other lines before the first entry
// line), entry lines and the other lines after the first entry line (which
// a save drops), one limit on the entries and one on the file's size, and
// the stamp of what was read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/listing.h"
#include "platform/dos/dos_file.h"
#include "platform/durable/read_stamp.h"
#include "platform/text.h"

// Where a read of a listing puts its lines, each as it is read (at most
// Text::kMaxLength bytes, as ReadLine gives it); the view lasts until the
// next line is read, so a sink that keeps a line copies it.
class ListingLineSink {
 public:
  virtual void Header(std::string_view raw) = 0;
  virtual void Entry(std::string_view raw) = 0;
  // A line after the first entry line that is no entry line; number counts
  // the file's lines from 1. Not kept unless a sink keeps it.
  virtual void Dropped(int number, std::string_view raw) {
    (void)number;
    (void)raw;
  }
  // Forgets every line given so far: the file is read again, or holds too
  // many entries to keep any.
  virtual void Clear() = 0;
  // Told before a read how many bytes it reads at most, for a sink that
  // makes its room once.
  virtual void Expect(off_t bytes) { (void)bytes; }

 protected:
  ~ListingLineSink() = default;
};

// Runs read, which reads the open file from its start (0 or a DOS code),
// and stamps what it read: the file is read up to the length it has as the
// read starts, so what the host appends meanwhile follows the stamped bytes.
// A file rewritten while it is read, or one whose last line is still being
// written, is reopened, reset undoes what read gathered, and it is read
// again; after the last try what was read is stamped as it is (its last
// unfinished line left out). The stamp is always taken, except that a file
// longer than most_bytes (when not -1) as a read starts is neither read
// nor stamped: too_large is set instead. 0 or a DOS code.
DosCode ReadStamped(TextReader& reader, const std::function<DosCode()>& read,
                    const std::function<void()>& reset, ReadStamp& stamp, off_t most_bytes = -1,
                    bool* too_large = nullptr);

// The most bytes a listing file may hold: ListingTable::kCapacity entries
// of 255 characters come to 8 MiB, so a larger file is no listing to load,
// sort or rewrite (and would take its size many times over in memory).
inline constexpr off_t kMostListingBytes = off_t{64} << 20;
// The same as the operator reads it.
inline constexpr const char kMostListingSize[] = "64 MiB";

// Why a listing is refused whole: worked on in part, the rest would be lost.
enum class ListingRefusal {
  kNone,
  kTooManyEntries,  // more than ListingTable::kCapacity entry lines
  kTooLarge,        // more than kMostListingBytes bytes as the read began
};

// Reads the open listing from its start into lines (an empty file gives
// one empty header line) and stamps what was read, as ReadStamped does.
// A refused file leaves lines empty: one of more than kMostListingBytes
// bytes is not read (nor stamped), one of more than
// ListingTable::kCapacity entry lines is read no further. 0 or a DOS code.
DosCode ReadListing(TextReader& reader, ListingLineSink& lines, ListingRefusal& refused,
                    ReadStamp& stamp);
// The same, refused telling only whether the file was refused (for either
// reason).
DosCode ReadListing(TextReader& reader, ListingLineSink& lines, bool& refused, ReadStamp& stamp);

// The header lines of the open listing alone, read up to its first entry
// line, for a save that writes entries of its own after them. 0 or a DOS
// code.
DosCode ReadListingHeader(TextReader& reader, std::vector<Text>& header);

// The entry lines into a table (the Listing the screens load), and the
// header lines when header is given.
class ListingTableLines final : public ListingLineSink {
 public:
  explicit ListingTableLines(ListingTable& entries, std::vector<Text>* header = nullptr)
      : entries_(entries), header_(header) {}
  void Header(std::string_view raw) override;
  void Entry(std::string_view raw) override;
  void Clear() override;
  // Room for as many entries as the bytes can hold, made once: the table
  // never moves to a larger room while it is read, which for a moment
  // would hold it twice.
  void Expect(off_t bytes) override;

 private:
  ListingTable& entries_;
  std::vector<Text>* header_;
};

// Every line a save keeps as Text, and as many of the lines it drops as
// asked for with their line numbers: for the command line, which reports
// what a save would drop. The rest are only counted, so that a file of
// millions of stray lines takes no more room than a listing.
struct ListingLines : ListingLineSink {
  std::vector<Text> header;   // the lines before the first entry line
  std::vector<Text> entries;  // the entry lines
  // How many of the dropped lines to keep (none unless asked).
  std::size_t keep_dropped = 0;
  // Lines after the first entry line that are not entry lines: a save drops
  // them. The first keep_dropped of them, with their line numbers, from 1.
  std::vector<std::pair<int, Text>> dropped;
  // The dropped lines beyond those, and the line number of the first.
  int64_t more_dropped = 0;
  int first_more_dropped = 0;

  void Header(std::string_view raw) override { header.emplace_back(raw); }
  void Entry(std::string_view raw) override { entries.emplace_back(raw); }
  void Dropped(int number, std::string_view raw) override;
  void Clear() override;
};

// The lines as the batch sort and the command line's lists read them:
// every byte in one block, made once as large as the file, and the lines as
// views into it, with no allocation per line.
class ListingText final : public ListingLineSink {
 public:
  std::vector<std::string_view> header, entries;
  void Header(std::string_view raw) override { header.push_back(Keep(raw)); }
  void Entry(std::string_view raw) override { entries.push_back(Keep(raw)); }
  // Also lets the first block serve the next listing.
  void Clear() override;
  // Makes the first block large enough for the whole file: one made for a
  // far larger listing is given back first.
  void Expect(off_t bytes) override;
  // Forgets every line and gives the blocks back when they hold more than
  // most bytes.
  void Release(std::size_t most);
  // Copies the line (at most Text::kMaxLength bytes) into the block; the
  // view stays valid until Clear.
  std::string_view Keep(std::string_view line);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t first_size_ = 0;  // the first block's; the others are kBlock bytes
  std::size_t left_ = 0;
  char* next_ = nullptr;
};

// The entry lines among bytes a writer appended to a listing (CR LF line
// ends, or LF where no CR occurs; a Ctrl-Z ends them).
std::vector<Text> EntryLinesIn(std::string_view bytes);
