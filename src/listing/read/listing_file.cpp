#include "listing/read/listing_file.h"

#include <algorithm>
#include <cstring>

#include "listing/entry_line.h"
#include "platform/dos_errors.h"
#include "platform/seam/file_ops.h"

namespace {

// Sorts the lines as a listing file is read: header lines are the other
// lines before the first entry line; the other lines after it are dropped.
// header_only stops at the first entry line.
DosCode SortLines(TextReader& reader, ListingLineSink& lines, bool header_only, bool& too_many) {
  too_many = false;
  std::string_view raw;
  int entries = 0, number = 0;
  bool at_end = false;
  do {
    if (DosCode e = reader.ReadLineView(raw, at_end)) return e;
    ++number;
    if (IsEntryLine(raw)) {
      if (header_only) break;
      if (entries == ListingTable::kCapacity) {
        // The rest is not read: nothing of this file is kept.
        too_many = true;
        lines.Clear();
        break;
      }
      ++entries;
      lines.Entry(raw);
    } else if (entries == 0) {
      lines.Header(raw);
    } else {
      lines.Dropped(number, raw);
    }
  } while (!at_end);
  return {};
}

class HeaderLines final : public ListingLineSink {
 public:
  explicit HeaderLines(std::vector<Text>& header) : header_(header) {}
  void Header(std::string_view raw) override { header_.emplace_back(raw); }
  void Entry(std::string_view) override {}
  void Clear() override { header_.clear(); }

 private:
  std::vector<Text>& header_;
};

constexpr std::size_t kBlock = 64 * 1024;
static_assert(kBlock >= Text::kMaxLength);

}  // namespace

namespace {

constexpr char kCtrlZ = 26;
// Reads of a listing that the host keeps rewriting before it is taken as
// it was last read.
constexpr int kReadTries = 20;

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

// Whether the first `size` bytes of the file end in a line end (an empty
// file does). None or an errno.
Errno EndsInLineEndAt(int fd, off_t size, bool& ends) {
  ends = true;
  if (size == 0) return {};
  char last = 0;
  ssize_t n = file_ops::PRead(fd, &last, 1, size - 1);
  if (n < 0) return LastErrno();
  ends = n == 1 && IsLineEnd(last);
  return {};
}

// The length of the file's first `size` bytes up to and with their last
// line end; size itself when they hold none. None or an errno.
Errno WholeLinesIn(int fd, off_t size, off_t& whole) {
  whole = size;
  char block[4096];
  for (off_t end = size; end > 0;) {
    const off_t from = std::max<off_t>(0, end - static_cast<off_t>(sizeof block));
    ssize_t n = file_ops::PRead(fd, block, static_cast<std::size_t>(end - from), from);
    if (n < 0) return LastErrno();
    if (n == 0) return {};
    for (ssize_t i = n; i > 0; --i)
      if (IsLineEnd(block[i - 1])) {
        whole = from + i;
        return {};
      }
    end = from;
  }
  return {};
}

}  // namespace

DosCode ReadStamped(TextReader& reader, const std::function<DosCode()>& read,
                    const std::function<void()>& reset, ReadStamp& stamp, off_t most_bytes,
                    bool* too_large) {
  if (too_large) *too_large = false;
  const std::string dos_path(reader.dos_path());
  for (int attempt = 1;; ++attempt) {
    const bool last = attempt == kReadTries;
    // The open's status serves as the one before the read.
    ReadStamp before;
    if (!reader.TakeOpenedStamp(before))
      if (Errno e = StampBeforeRead(reader.fd(), before)) return FromErrno(e);
    // Refused by its size alone, before a byte of it is read or hashed.
    if (most_bytes >= 0 && before.size > most_bytes) {
      reset();
      if (too_large) *too_large = true;
      return {};
    }
    // The file is read up to the length it has now: what the host appends
    // meanwhile follows the stamped bytes and is carried over by the
    // rewrite. On the last try a line still being written is left out too.
    if (last)
      if (Errno e = WholeLinesIn(reader.fd(), before.size, before.size)) return FromErrno(e);
    reader.LimitTo(before.size);
    // The bytes are hashed as they are read, not read a second time.
    ContentHash read_hash;
    reader.HashWhatIsRead(&read_hash);
    DosCode read_error = read();
    const off_t bytes_read = reader.bytes_hashed();
    reader.HashWhatIsRead(nullptr);
    if (read_error) return read_error;
    bool complete = false;
    if (Errno e = FinishStamp(reader.fd(), read_hash, bytes_read, before, complete))
      return FromErrno(e);
    if (!complete) {
      // Cut shorter while we read: the stamp is of the bytes read, which
      // no longer are the file's.
      before.size = bytes_read;
      before.hash = read_hash.Value();
    }
    SinceRead since = SinceRead::kChanged;
    std::string appended;
    ReadStamp after;
    if (complete)
      if (Errno e = CompareWithStamp(reader.fd(), before, since, appended, after))
        return FromErrno(e);
    bool whole_lines = true;
    if (since == SinceRead::kAppended)
      if (Errno e = EndsInLineEndAt(reader.fd(), before.size, whole_lines))
        return FromErrno(e);
    // Taken when the bytes read are still the file's first bytes and end
    // in a whole line; on the last try whatever was read is stamped, so a
    // rewrite always knows what it read.
    if (since == SinceRead::kSame || (since == SinceRead::kAppended && whole_lines) || last) {
      stamp = before;
      return {};
    }
    // Rewritten while we read, or cut in the middle of a line: read again.
    reset();
    if (DosCode e = reader.Close()) return e;
    if (DosCode e = reader.Open(dos_path)) return e;
  }
}

DosCode ReadListing(TextReader& reader, ListingLineSink& lines, ListingRefusal& refused,
                    ReadStamp& stamp) {
  bool too_many = false, too_large = false;
  const DosCode e = ReadStamped(
      reader,
      [&] {
        lines.Expect(reader.limit());
        return SortLines(reader, lines, false, too_many);
      },
      [&] { lines.Clear(); }, stamp, kMostListingBytes, &too_large);
  refused = too_large  ? ListingRefusal::kTooLarge
            : too_many ? ListingRefusal::kTooManyEntries
                       : ListingRefusal::kNone;
  return e;
}

DosCode ReadListing(TextReader& reader, ListingLineSink& lines, bool& refused, ReadStamp& stamp) {
  ListingRefusal why = ListingRefusal::kNone;
  const DosCode e = ReadListing(reader, lines, why, stamp);
  refused = why != ListingRefusal::kNone;
  return e;
}

DosCode ReadListingHeader(TextReader& reader, std::vector<Text>& header) {
  HeaderLines lines(header);
  bool too_many = false;
  return SortLines(reader, lines, true, too_many);
}

void ListingTableLines::Header(std::string_view raw) {
  if (header_) header_->emplace_back(raw);
}

void ListingTableLines::Entry(std::string_view raw) { entries_.Append(Text(raw)); }

void ListingTableLines::Expect(off_t bytes) {
  // The shortest entry line: its comma in column 18, then its line end.
  // Room reserved beyond what the entries fill is never touched, so it
  // takes no memory.
  constexpr off_t kShortestEntry = 18 + 1;
  entries_.Reserve(static_cast<int>(std::min<off_t>(ListingTable::kCapacity, bytes / kShortestEntry + 1)));
}

void ListingTableLines::Clear() {
  entries_.Clear();
  if (header_) header_->clear();
}

void ListingLines::Dropped(int number, std::string_view raw) {
  if (dropped.size() < keep_dropped) {
    dropped.emplace_back(number, Text(raw));
    return;
  }
  if (more_dropped++ == 0) first_more_dropped = number;
}

void ListingLines::Clear() {
  header.clear();
  entries.clear();
  dropped.clear();
  more_dropped = 0;
  first_more_dropped = 0;
}

void ListingText::Clear() {
  header.clear();
  entries.clear();
  // The first block serves the next listing.
  if (blocks_.size() > 1) blocks_.resize(1);
  next_ = blocks_.empty() ? nullptr : blocks_.front().get();
  left_ = blocks_.empty() ? 0 : first_size_;
}

void ListingText::Expect(off_t bytes) {
  Clear();
  const auto need = static_cast<std::size_t>(std::max<off_t>(bytes, 0));
  // Kept while it fits and is not many times what is needed: the room of
  // one large listing is not held through a run of small ones.
  if (!blocks_.empty() && first_size_ >= need && first_size_ / 4 <= std::max(need, kBlock)) return;
  blocks_.clear();
  first_size_ = std::max(need, kBlock);
  blocks_.emplace_back(new char[first_size_]);
  next_ = blocks_.front().get();
  left_ = first_size_;
}

void ListingText::Release(std::size_t most) {
  Clear();
  if (first_size_ <= most) return;
  blocks_.clear();
  first_size_ = 0;
  next_ = nullptr;
  left_ = 0;
}

std::string_view ListingText::Keep(std::string_view line) {
  // An empty line needs no room, and before the first block there is none
  // to copy into.
  if (line.empty()) return {};
  if (line.size() > left_) {
    // Lines are at most 255 bytes long: a block always holds one.
    blocks_.emplace_back(new char[kBlock]);
    if (blocks_.size() == 1) first_size_ = kBlock;
    next_ = blocks_.back().get();
    left_ = kBlock;
  }
  std::memcpy(next_, line.data(), line.size());
  std::string_view kept(next_, line.size());
  next_ += line.size();
  left_ -= line.size();
  return kept;
}

std::vector<Text> EntryLinesIn(std::string_view bytes) {
  std::size_t stop = bytes.find(kCtrlZ);
  if (stop != std::string_view::npos) bytes = bytes.substr(0, stop);
  const char end = bytes.find('\r') != std::string_view::npos ? '\r' : '\n';
  std::vector<Text> lines;
  std::size_t at = 0;
  // The LF of a line end whose CR was the last byte read belongs to it.
  if (end == '\r' && !bytes.empty() && bytes[0] == '\n') at = 1;
  while (at < bytes.size()) {
    std::size_t next = bytes.find(end, at);
    std::string_view line = bytes.substr(at, next == std::string_view::npos ? bytes.size() - at : next - at);
    Text text(std::string(line.substr(0, std::min(line.size(), Text::kMaxLength))));
    if (IsEntryLine(text)) lines.push_back(text);
    if (next == std::string_view::npos) break;
    at = next + 1;
    if (end == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}
