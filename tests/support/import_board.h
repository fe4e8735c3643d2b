// A board for --import and --rename-long: area 1 an ordinary area in
// C:\ONE\ whose listing names OLD.ZIP, area 2 a CD-ROM area (drive C
// mapped, the node record written, the host entered), files placed in
// area 1 with one modification time, and the program run as cron runs it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "support/host_builder.h"
#include "support/run_binary.h"

class ImportBoard {
 public:
  // 1996-07-03 12:00 UTC, the time every file placed is given: "07-03-96".
  static constexpr std::time_t kFileTime = 836395200;
  static constexpr char kFileDate[] = "07-03-96";

  // binary: the program the board is run with.
  ImportBoard(HostBuilder& host, std::string binary);

  // Area 1's listing as built: a header line and OLD.ZIP's entry.
  static std::string ListingBefore();
  std::string Listing() const;
  std::string ListingPath() const;  // on the host
  std::string Dir() const;          // area 1's directory on the host, with its slash

  // A file of size bytes in area 1 under its host name, given kFileTime.
  void Place(const std::string& name, uint64_t size);
  void Place(const std::string& name, const std::string& bytes);
  // The host names in area 1's directory, sorted.
  std::vector<std::string> Names() const;

  // The binary on the board, TZ=UTC and a UTF-8 locale.
  BinaryOutcome Run(const std::vector<std::string>& args) const;

 private:
  HostBuilder& host_;
  std::string binary_;
};
