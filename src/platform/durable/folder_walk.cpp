#include "platform/durable/folder_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>

#include "platform/seam/file_ops.h"

namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMostLinks = 40;

// The components of path in order, empty ones and "." left out.
void PushComponents(const std::string& path, std::deque<std::string>& todo, bool at_front) {
  std::deque<std::string> parts;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = slash + 1;
  }
  if (at_front)
    todo.insert(todo.begin(), parts.begin(), parts.end());
  else
    todo.insert(todo.end(), parts.begin(), parts.end());
}

// The textual path one folder up from at (a path ending in '/', "" for the
// current directory, "/" for the root).
std::string ParentOf(const std::string& at) {
  if (at == "/") return at;
  if (at.empty() || at == "../" || (at.size() >= 4 && at.compare(at.size() - 4, 4, "/../") == 0))
    return at + "../";
  const std::size_t slash = at.rfind('/', at.size() - 2);
  return slash == std::string::npos ? std::string() : at.substr(0, slash + 1);
}

// An open folder descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(-1); }
  void Reset(int fd) {
    if (fd_ >= 0) file_ops::Close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct Walked {
  int fd = -1;       // the folder, open for reading
  std::string path;  // its path, ending in '/' ("" for the current directory)
  std::string name;  // for a file: its name in the folder
};

// Walks path to its folder (with_name: to the folder of its last component,
// which is followed while it is a trusted link). None or an errno.
Errno Walk(const std::string& path, bool with_name, bool make_missing, Walked& walked,
         std::string* foreign_link) {
  const bool absolute = !path.empty() && path[0] == '/';
  Fd at(file_ops::LookUpAt(AT_FDCWD, absolute ? "/" : "."));
  if (at.get() < 0) return LastErrno();
  std::string at_path = absolute ? "/" : "";
  std::deque<std::string> todo;
  PushComponents(path, todo, false);
  int links = 0;
  std::string name;
  while (!todo.empty()) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    const bool last = todo.empty();
    if (part == "..") {
      if (last && with_name) return Errno(EISDIR);
      int up = file_ops::LookUpAt(at.get(), "..");
      if (up < 0) return LastErrno();
      at.Reset(up);
      at_path = ParentOf(at_path);
      continue;
    }
    struct stat st;
    if (file_ops::StatAt(at.get(), part.c_str(), &st) != 0) {
      if (errno == ENOENT && last && with_name) {
        name = std::move(part);
        break;
      }
      if (errno != ENOENT || !make_missing) return LastErrno();
      if (file_ops::MakeDirAt(at.get(), part.c_str(), 0700) != 0 && errno != EEXIST) return LastErrno();
      if (file_ops::StatAt(at.get(), part.c_str(), &st) != 0) return LastErrno();
    }
    if (S_ISLNK(st.st_mode)) {
      if (!LinkIsTrusted(st)) {
        if (foreign_link) *foreign_link = at_path + part;
        return Errno(EACCES);
      }
      if (++links > kMostLinks) return Errno(ELOOP);
      std::string target;
      if (file_ops::ReadlinkAt(at.get(), part.c_str(), target) != 0) return LastErrno();
      if (target.empty()) return Errno(ENOENT);
      if (target[0] == '/') {
        int root = file_ops::LookUpAt(AT_FDCWD, "/");
        if (root < 0) return LastErrno();
        at.Reset(root);
        at_path.assign(1, '/');
      }
      PushComponents(target, todo, true);
      if (todo.empty() && with_name) return Errno(EISDIR);  // a link to "/"
      continue;
    }
    if (last && with_name) {
      name = std::move(part);
      break;
    }
    if (!S_ISDIR(st.st_mode)) return Errno(ENOTDIR);
    // No link by now, or the open fails: a name swapped meanwhile is
    // never followed.
    int next = file_ops::LookUpAt(at.get(), part.c_str());
    if (next < 0) return LastErrno();
    at.Reset(next);
    at_path += part;
    at_path += '/';
  }
  if (with_name && name.empty()) return Errno(EISDIR);
  int folder = file_ops::OpenAt(at.get(), ".", O_RDONLY | O_DIRECTORY);
  if (folder < 0) return LastErrno();
  walked.fd = folder;
  walked.path = std::move(at_path);
  walked.name = std::move(name);
  return {};
}

}  // namespace

Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), status_(other.status_) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) file_ops::Close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    status_ = other.status_;
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) file_ops::Close(fd_);
}

Errno Folder::Take(int fd, std::string path) {
  if (fd_ >= 0) file_ops::Close(fd_);
  fd_ = -1;
  if (file_ops::Fstat(fd, &status_) != 0) {
    const int err = errno;
    file_ops::Close(fd);
    return Errno(err);
  }
  fd_ = fd;
  path_ = std::move(path);
  return {};
}

bool LinkIsTrusted(const struct stat& link_st) {
  return link_st.st_uid == geteuid() || link_st.st_uid == 0;
}

Errno WalkToFolder(const std::string& path, bool make_missing, Folder& folder,
                 std::string* foreign_link) {
  Walked walked;
  if (Errno err = Walk(path, false, make_missing, walked, foreign_link)) return err;
  return folder.Take(walked.fd, std::move(walked.path));
}

Errno WalkToFile(const std::string& path, Folder& folder, std::string& name,
               std::string* foreign_link) {
  Walked walked;
  if (Errno err = Walk(path, true, false, walked, foreign_link)) return err;
  name = std::move(walked.name);
  return folder.Take(walked.fd, std::move(walked.path));
}

bool OwnedAndPrivate(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
