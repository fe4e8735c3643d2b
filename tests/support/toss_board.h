// A board for the tosser: areas 1 to 3 in the folders ONE, TWO and NEW of
// drive C (the last without a listing), area 4 a CD-ROM area, the map of file
// echoes FOO -> 1, SEC -> 2 (password Secret), NEW -> 3 in TICAREAS.CFG,
// and an empty INBOUND folder; with helpers to write TIC pairs into it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "support/host_builder.h"

// The CRC-32 of bytes as a TIC gives it: eight upper-case hex digits.
std::string TicCrcText(const std::string& bytes);

class TossBoard {
 public:
  // The board in host (drive C mapped, the host entered); inbound is the
  // INBOUND folder's host path (root/in unless given).
  explicit TossBoard(HostBuilder& host, const std::string& inbound = "");

  const std::string& inbound() const { return inbound_; }
  // Area 1's listing as built: a banner and OLD.ZIP ("12345"), whose file
  // is there.
  static std::string OldListing();

  // Writes a TIC into INBOUND of these lines (each ended by line_end).
  void WriteTic(const std::string& name, const std::vector<std::string>& lines,
                const std::string& line_end = "\n");
  // A whole pair: the file and a TIC naming it with its size and CRC, the
  // echo tag and description given, and the further lines.
  void WritePair(const std::string& tic_name, const std::string& file_name,
                 const std::string& bytes, const std::string& tag = "FOO",
                 const std::string& desc = "", const std::vector<std::string>& more = {});
  // Sets the file's modification time to `when`.
  void Stamp(const std::string& host_path, std::time_t when) const;
  // The names in a host folder, sorted ("" for a folder that is not there).
  static std::vector<std::string> Names(const std::string& host_dir);

 private:
  HostBuilder& host_;
  std::string inbound_;
};
