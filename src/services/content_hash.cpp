#include "services/content_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <xxhash.h>
// The update that picks the processor's widest vector unit at run time
// (AVX2, AVX-512), as xxhsum does; the plain one uses SSE2 only.
#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>
#define ORVANTO_HASH_UPDATE XXH3_128bits_update_dispatch
#else
#define ORVANTO_HASH_UPDATE XXH3_128bits_update
#endif

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "platform/seam/file_ops.h"
#include "services/result_cache.h"

namespace {

// Large enough that the system calls cost little beside the hashing, small
// enough to stay in the processor's cache between the read and the hash.
constexpr std::size_t kBlock = 128 << 10;

int HashOpenFile(int fd, off_t size, std::string& hash,
                 const std::function<void(uint64_t)>& read_bytes) {
  static std::unique_ptr<char[]> buffer(new char[kBlock]);
  XXH3_state_t* state = XXH3_createState();
  if (state == nullptr) return ENOMEM;
  XXH3_128bits_reset(state);
  off_t done = 0;
  int err = 0;
  // Read to the size the file had when it was opened, and no further: a
  // file grown meanwhile shows in the status taken after the read.
  while (done < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - done, kBlock));
    ssize_t n = file_ops::Read(fd, buffer.get(), want);
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    ORVANTO_HASH_UPDATE(state, buffer.get(), static_cast<std::size_t>(n));
    done += n;
    if (read_bytes) read_bytes(static_cast<uint64_t>(n));
  }
  const XXH128_hash_t value = XXH3_128bits_digest(state);
  XXH3_freeState(state);
  if (err != 0) return err;
  // Cut short meanwhile: the bytes hashed are no file's content.
  if (done != size) return EAGAIN;
  char hex[40];
  std::snprintf(hex, sizeof hex, "%016" PRIx64 "%016" PRIx64, static_cast<uint64_t>(value.high64),
                static_cast<uint64_t>(value.low64));
  hash = hex;
  return 0;
}

}  // namespace

ContentHashResult HashFileContent(const std::string& host_path, ResultCache* cache,
                                  const std::function<void(uint64_t)>& read_bytes,
                                  const FileIdentity* seen) {
  ContentHashResult result;
  if (const std::string* known = cache && seen ? cache->Find(*seen, kContentHashKey) : nullptr) {
    result.hash = *known;
    result.size = seen->size;
    result.from_cache = true;
    return result;
  }
  // The status the open took of the file it opened.
  struct stat st;
  int fd = file_ops::OpenAreaFile(host_path.c_str(), O_RDONLY, false, &st);
  if (fd < 0) {
    result.err = errno;
    return result;
  }
  result.size = st.st_size;
  if (const std::string* known = cache ? cache->Find(st, kContentHashKey) : nullptr) {
    result.hash = *known;
    result.from_cache = true;
  } else {
    result.err = HashOpenFile(fd, st.st_size, result.hash, read_bytes);
    // The status after the read: a file grown meanwhile has no hash, and
    // one written meanwhile is not cached under its old time.
    struct stat after;
    if (result.err == 0) {
      if (file_ops::Fstat(fd, &after) != 0)
        result.err = errno;
      else if (after.st_size != st.st_size)
        result.err = EAGAIN;
      if (result.err != 0) result.hash.clear();
    }
    if (result.err == 0 && after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
        after.st_mtim.tv_nsec == st.st_mtim.tv_nsec && cache != nullptr)
      cache->Put(st, kContentHashKey, result.hash);
  }
  file_ops::Close(fd);
  return result;
}
