// The writers of a file about to be replaced: the watch that keeps the old
// file of a rewrite open across its rename until no writer can still add
// to it unseen, by a read lease where the system grants one, else by a
// short grace period.
// Every system call goes through file_ops, so the fault seam sees them all.
#pragma once

#include <string>

#include "platform/dos_codes.h"

// Watches the old file of a rewrite across its rename, so that whatever a
// writer adds to it until the last writer has closed it can be carried
// over. Where the system grants a read lease (we own the file, or run with
// CAP_LEASE) it is exact: the lease is granted only while nobody has the
// file open for writing and is broken by every new opener. Elsewhere it
// waits a short grace period after the rename.
class WriterWatch {
 public:
  WriterWatch() = default;
  WriterWatch(const WriterWatch&) = delete;
  WriterWatch& operator=(const WriterWatch&) = delete;
  WriterWatch(WriterWatch&& other) noexcept;
  WriterWatch& operator=(WriterWatch&& other) noexcept;
  ~WriterWatch();

  // Opens the file (read only, never blocking) and waits, a bounded time,
  // until no writer has it open. A file kept (Keep) that the name still
  // leads to is used instead of opening it again. None or an errno.
  Errno Open(const std::string& host_path);
  // Takes over fd, a regular file open for reading (the file just read),
  // for the next Open; it is closed when that finds another file at the name.
  void Keep(int fd);
  int fd() const { return fd_; }
  bool exact() const { return leased_; }
  // After the rename, each time the old file has been compared: true once
  // no writer can still add to it unseen (leased and the lease unbroken;
  // without a lease, at the third look). A broken lease is given up, so
  // that the opener goes on, and taken again once every writer has closed
  // the file; without a lease the caller waits kWriterGraceMs before the
  // next look.
  bool Settled();
  // Releases the lease and closes the file; none or an errno.
  Errno Close();

 private:
  int fd_ = -1;
  bool leased_ = false;
  bool kept_ = false;
  int rounds_ = 0;
};

// The grace period after a rename where no lease can be had.
constexpr int kWriterGraceMs = 20;
// Looks, kWriterGraceMs apart, at a file whose last line has no line end
// yet, for a writer still in the middle of it, before it is taken as it is.
constexpr int kLineEndLooks = 5;

// Sleeps ms milliseconds, going on after interruptions.
void PauseMs(int ms);

// Whether WriterWatch asks for leases (on by default). Off, it behaves as
// where the system grants none; for tests and measurements.
void UseWriterLeases(bool use);
