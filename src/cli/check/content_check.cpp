#include "cli/check/content_check.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "cli/cache_notice.h"
#include "cli/progress_line.h"
#include "platform/cp437.h"
#include "services/content_hash.h"
#include "platform/seam/file_ops.h"
#include "services/result_cache.h"
#include "platform/visible_text.h"

namespace {

// The command line's progress line while the files are hashed: "hashing
// 3 of 40 files, 12 of 900 MiB" on standard error when it is a terminal, a
// few times a second at most. A run from the cache passes thousands of
// files a second: nothing is made for a line that is not drawn.
class HashProgress {
 public:
  HashProgress(std::size_t files, uint64_t bytes) : files_(files), mib_(bytes >> 20) {}
  void File(std::size_t done) {
    done_ = done;
    Draw();
  }
  void Read(uint64_t bytes) {
    read_ += bytes;
    Draw();
  }

 private:
  static constexpr std::chrono::milliseconds kEvery{200};
  void Draw() {
    if (!line_.shown()) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - drawn_at_ < kEvery) return;
    drawn_ = true;
    drawn_at_ = now;
    line_.Show("hashing " + std::to_string(done_) + " of " + std::to_string(files_) + " files, " +
               std::to_string(read_ >> 20) + " of " + std::to_string(mib_) + " MiB");
  }

  ProgressLine line_;
  std::size_t files_, done_ = 0;
  uint64_t mib_, read_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point drawn_at_;
};

// A key of the copies' map: 32 hex digits of the hash, a space, the size.
constexpr std::size_t kHashKeyRoom = 32 + 1 + 20;

// A file removed, replaced by something else or written to since the
// directory was read: no longer the file that was to be compared, and no
// failure to read one.
bool GoneOrChanged(int error) {
  return error == ENOENT || error == ENOTDIR || error == EAGAIN ||
         error == file_ops::kNotRegularErrno;
}

}  // namespace

void ContentFiles::Add(int area, const std::string& host_dir, const DosDirEntry& file) {
  if (directories_.empty() || directories_.back() != host_dir) directories_.push_back(host_dir);
  File added;
  added.seen = file.seen;
  added.area = area;
  added.directory = static_cast<uint32_t>(directories_.size() - 1);
  added.name_at = static_cast<uint32_t>(names_.size());
  // A DOS name and its host spelling (the same name in another case) are
  // 8.3 names.
  added.name_length = static_cast<uint8_t>(std::min<std::size_t>(file.name.size(), 255));
  names_.append(file.name, 0, added.name_length);
  if (file.host_name != file.name) {
    added.host_length = static_cast<uint8_t>(std::min<std::size_t>(file.host_name.size(), 255));
    names_.append(file.host_name, 0, added.host_length);
  }
  files_.push_back(added);
}

std::string_view ContentFiles::Name(const File& file) const {
  return std::string_view(names_).substr(file.name_at, file.name_length);
}

std::string ContentFiles::HostPath(const File& file) const {
  const std::string_view host =
      file.host_length > 0
          ? std::string_view(names_).substr(file.name_at + file.name_length, file.host_length)
          : Name(file);
  return directories_[file.directory] + std::string(host);
}

std::vector<SameContent> FindSameContent(const ContentFiles& candidates, bool use_cache,
                                         std::vector<UnreadableFile>* unreadable) {
  using File = ContentFiles::File;
  const std::vector<File>& files = candidates.files();
  // The sizes that occur more than once, of files that are not empty.
  std::vector<uint64_t> sizes;
  sizes.reserve(files.size());
  for (const File& file : files)
    if (file.seen.size > 0) sizes.push_back(static_cast<uint64_t>(file.seen.size));
  std::sort(sizes.begin(), sizes.end());
  auto repeated = [&](uint64_t size) {
    auto range = std::equal_range(sizes.begin(), sizes.end(), size);
    return range.second - range.first > 1;
  };
  std::vector<const File*> to_hash;
  uint64_t bytes = 0;
  for (const File& file : files)
    if (file.seen.size > 0 && repeated(static_cast<uint64_t>(file.seen.size))) {
      to_hash.push_back(&file);
      bytes += static_cast<uint64_t>(file.seen.size);
    }
  std::vector<uint64_t>().swap(sizes);
  std::vector<SameContent> copies;
  if (to_hash.empty()) return copies;
  ResultCache cache("content-hashes", use_cache);
  SayCacheRefused(cache);
  // (size, hash) -> the first copy; the keys are kept in hashes, which
  // never moves them.
  std::vector<std::string> hashes(to_hash.size());
  std::unordered_map<std::string_view, const File*> first;
  first.reserve(to_hash.size());
  {
    HashProgress progress(to_hash.size(), bytes);
    std::size_t done = 0;
    const std::function<void(uint64_t)> read_bytes = [&](uint64_t n) { progress.Read(n); };
    for (const File* file : to_hash) {
      progress.File(++done);
      std::string& key = hashes[done - 1];
      key.reserve(kHashKeyRoom);
      // A file the cache knows as the scan saw it is looked up without its
      // path even being made.
      if (const std::string* known = use_cache ? cache.Find(file->seen, kContentHashKey) : nullptr) {
        key.append(*known);
      } else {
        const std::string host_path = candidates.HostPath(*file);
        ContentHashResult hashed =
            HashFileContent(host_path, use_cache ? &cache : nullptr, read_bytes, &file->seen);
        if (hashed.err != 0 && !GoneOrChanged(hashed.err)) {
          if (unreadable)
            unreadable->push_back(
                {file->area, std::string(candidates.Name(*file)), host_path, hashed.err});
          continue;
        }
        // Changed since the directory was read: not the file of that size.
        if (hashed.err != 0 || hashed.size != file->seen.size) continue;
        key.append(hashed.hash);
      }
      key += ' ';
      char digits[24];
      key.append(digits, std::to_chars(digits, digits + sizeof digits, file->seen.size).ptr);
      auto [it, is_first] = first.emplace(key, file);
      if (!is_first)
        copies.push_back({file->area, std::string(candidates.Name(*file)), it->second->area,
                          std::string(candidates.Name(*it->second))});
    }
  }
  if (use_cache && !cache.Save() && !cache.path().empty())
    std::fprintf(stderr, "orvanto: the hashes could not be kept in %s; the next run reads the files again\n",
                 VisibleText(cache.path(), TextOrigin::kHost, LocaleIsUtf8()).c_str());
  SayCacheRefused(cache);
  return copies;
}
