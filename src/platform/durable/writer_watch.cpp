#include "platform/durable/writer_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include "platform/durable/file_copies.h"
#include "platform/seam/file_ops.h"

namespace {

// How long a rewrite waits for writers to close the old file.
constexpr int kWriterWaitMs = 2000;

// A lease break is told by the SIGIO the kernel sends the holder, whose
// default would end the program; the program asks F_GETLEASE instead.
void IgnoreLeaseBreakSignal() {
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction old;
  if (sigaction(SIGIO, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGIO, SIG_IGN);
}

// Whether leases are asked for (UseWriterLeases).
bool g_use_leases = true;

// Takes a read lease on fd, waiting while writers have the file open; false
// when none can be had (not ours, a file system without leases) or the
// writers stay too long.
bool TakeLease(int fd) {
  if (!g_use_leases) return false;
  IgnoreLeaseBreakSignal();
  for (int waited = 0; waited < kWriterWaitMs; ++waited) {
    if (file_ops::SetLease(fd, F_RDLCK) == 0) return true;
    if (errno != EAGAIN && errno != EBUSY) return false;
    PauseMs(1);
  }
  return false;
}

}  // namespace

WriterWatch::WriterWatch(WriterWatch&& other) noexcept
    : fd_(other.fd_), leased_(other.leased_), kept_(other.kept_), rounds_(other.rounds_) {
  other.fd_ = -1;
  other.leased_ = false;
  other.kept_ = false;
}

WriterWatch& WriterWatch::operator=(WriterWatch&& other) noexcept {
  if (this != &other) {
    // The watched file is only read: a failed close loses nothing.
    (void)Close();
    fd_ = other.fd_;
    leased_ = other.leased_;
    kept_ = other.kept_;
    rounds_ = other.rounds_;
    other.fd_ = -1;
    other.leased_ = false;
    other.kept_ = false;
  }
  return *this;
}

// The watched file is only read: a failed close loses nothing.
WriterWatch::~WriterWatch() { (void)Close(); }

void UseWriterLeases(bool use) { g_use_leases = use; }

void PauseMs(int ms) {
  timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void WriterWatch::Keep(int fd) {
  (void)Close();  // the file watched before was only read
  fd_ = fd;
  kept_ = fd >= 0;
}

Errno WriterWatch::Open(const std::string& host_path) {
  if (kept_) {
    kept_ = false;
    struct stat held, named;
    if (file_ops::Fstat(fd_, &held) == 0 && file_ops::Stat(host_path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      leased_ = TakeLease(fd_);
      rounds_ = 0;
      return {};
    }
  }
  (void)Close();  // the file watched before was only read
  fd_ = OpenRegularForReading(host_path);
  if (fd_ < 0) return LastErrno();
  leased_ = TakeLease(fd_);
  rounds_ = 0;
  return {};
}

bool WriterWatch::Settled() {
  if (fd_ < 0) return true;
  ++rounds_;
  if (leased_) {
    if (file_ops::GetLease(fd_) == F_RDLCK) return true;
    file_ops::SetLease(fd_, F_UNLCK);
    leased_ = TakeLease(fd_);
    return false;
  }
  return rounds_ >= 3;
}

Errno WriterWatch::Close() {
  if (fd_ < 0) return {};
  // The close ends the lease too.
  int fd = fd_;
  fd_ = -1;
  leased_ = false;
  kept_ = false;
  return Errno(file_ops::Close(fd) != 0 ? errno : 0);
}
