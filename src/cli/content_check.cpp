#include "cli/content_check.h"

#include <unistd.h>

#include <cerrno>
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

// "orvanto: hashing 12 of 40 files, 310 of 1024 MiB" on standard error
// while the files are read, only when it is a terminal.
// The command line's progress line while the files are hashed: "hashing
// 3 of 40 files, 12 of 900 MiB", a few times a second at most.
class HashProgress {
 public:
  HashProgress(std::size_t files, uint64_t bytes) : files_(files), mib_(bytes >> 20) {}
  void File(std::size_t done) {
    done_ = done;
    Draw();
  }
  void Read(uint64_t bytes) {
    read_ += bytes;
    // One line per 64 MiB read is plenty.
    if ((read_ >> 26) != (drawn_at_ >> 26)) Draw();
  }

 private:
  void Draw() {
    drawn_at_ = read_;
    line_.Show("hashing " + std::to_string(done_) + " of " + std::to_string(files_) + " files, " +
               std::to_string(read_ >> 20) + " of " + std::to_string(mib_) + " MiB");
  }

  ProgressLine line_;
  std::size_t files_, done_ = 0;
  uint64_t mib_, read_ = 0, drawn_at_ = 0;
};

// A file removed, replaced by something else or written to since the
// directory was read: no longer the file that was to be compared, and no
// failure to read one.
bool GoneOrChanged(int error) {
  return error == ENOENT || error == ENOTDIR || error == EAGAIN ||
         error == file_ops::kNotRegularErrno;
}

}  // namespace

std::vector<SameContent> FindSameContent(const std::vector<ContentCandidate>& files, bool use_cache,
                                         std::vector<UnreadableFile>* unreadable) {
  std::unordered_map<uint64_t, int> of_size;
  of_size.reserve(files.size());
  for (const ContentCandidate& file : files)
    if (file.size > 0) ++of_size[file.size];
  std::vector<const ContentCandidate*> to_hash;
  uint64_t bytes = 0;
  for (const ContentCandidate& file : files)
    if (file.size > 0 && of_size[file.size] > 1) {
      to_hash.push_back(&file);
      bytes += file.size;
    }
  std::vector<SameContent> copies;
  if (to_hash.empty()) return copies;
  ResultCache cache("content-hashes", use_cache);
  SayCacheRefused(cache);
  // (size, hash) -> the first copy; the hashes are kept in hashes, which
  // never moves them.
  std::vector<std::string> hashes(to_hash.size());
  std::unordered_map<std::string_view, const ContentCandidate*> first;
  first.reserve(to_hash.size());
  {
    HashProgress progress(to_hash.size(), bytes);
    std::size_t done = 0;
    const std::function<void(uint64_t)> read_bytes = [&](uint64_t n) { progress.Read(n); };
    for (const ContentCandidate* file : to_hash) {
      progress.File(++done);
      ContentHashResult hashed = HashFileContent(file->host_path, use_cache ? &cache : nullptr,
                                                 read_bytes, &file->status);
      if (hashed.err != 0 && !GoneOrChanged(hashed.err)) {
        if (unreadable)
          unreadable->push_back({file->area, file->name, file->host_path, hashed.err});
        continue;
      }
      // Changed since the directory was read: not the file of that size.
      if (hashed.err != 0 || static_cast<uint64_t>(hashed.size) != file->size) continue;
      std::string& key = hashes[done - 1];
      key = std::move(hashed.hash);
      key += ' ';
      key += std::to_string(file->size);
      auto [it, is_first] = first.emplace(key, file);
      if (!is_first)
        copies.push_back({file->area, file->name, it->second->area, it->second->name});
    }
  }
  if (use_cache && !cache.Save() && !cache.path().empty())
    std::fprintf(stderr, "orvanto: the hashes could not be kept in %s; the next run reads the files again\n",
                 VisibleText(cache.path(), TextOrigin::kHost, LocaleIsUtf8()).c_str());
  SayCacheRefused(cache);
  return copies;
}
