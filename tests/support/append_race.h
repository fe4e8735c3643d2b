// The host appending uploads while ORVANTO rewrites listings: a child
// process that opens a listing, appends one entry line and closes it, once
// a millisecond for each of three listings, while the rewrites run; then
// the check that every line it wrote is in its listing exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class HostBuilder;
class HeadlessBackend;

struct AppendRaceResult {
  int written = 0;  // lines the writer appended
  int missing = 0;  // of them, not found exactly once afterwards
  std::string first_missing;
};

// Runs body while the writer appends to the listings (host paths). With
// make_files the writer first places each line's file beside the listing,
// of the size the line gives, as an upload arrives before its line; those
// files are removed again afterwards.
AppendRaceResult RaceAppends(const std::vector<std::string>& listings,
                             const std::function<void()>& body, bool make_files = false);

// The batch sort of all areas over `areas` areas (drive C mapped, the host
// entered), three of them appended to while it runs.
AppendRaceResult BatchSortRace(HostBuilder& host, int areas);

// `saves` interactive saves in turn over three areas, each opened with
// LoadListing, changed, and saved a few milliseconds later, while all
// three are appended to.
AppendRaceResult SaveRace(HostBuilder& host, int saves);

// A board for races of whole commands: areas 1 to 3, in C:\A1\ and so on
// (drive C mapped, the node and system records written, the host entered),
// each listing `entries` entry lines in no sorted order whose files are
// there, so that every command has something to do: every hundredth entry
// from the hundredth on gives a size its file does not have, ten entries
// from the 150th on name files that are missing, and area 1 holds three
// files that no listing names. Restore() puts every listing and file back
// as built, for the next race.
class RaceBoard {
 public:
  RaceBoard(HostBuilder& host, int entries);
  int entries() const { return entries_; }
  std::string ListingPath(int area) const;  // the area's SFFILES.BBS on the host
  void Restore();

 private:
  HostBuilder& host_;
  int entries_;
  std::vector<std::string> listings_;                     // per area, as built
  std::vector<std::map<std::string, uint64_t>> files_;    // per area: name, size
};

// One command on the board: a command line run by the program binary, or
// keys typed into the screens (the program run in this process on the
// headless backend, from the area list on; the race checks that the keys
// end back there).
struct BoardCommand {
  std::string name;
  std::vector<std::string> args;                // the command line, or
  std::function<void(HeadlessBackend&)> keys;   // the keys
  std::vector<int> raced = {1};                 // the areas appended to meanwhile
  bool writer_makes_files = true;               // see RaceAppends
};

// The command once on the board as it was built, while the writer appends.
// A command that fails (an exit status above 1, keys that went astray) or
// leaves area 1's listing as it was is answered with missing -1 and what
// happened.
AppendRaceResult RaceBoardCommand(RaceBoard& board, const BoardCommand& command,
                                  const std::string& binary);

// The pause of an operator between two keys, during which the host goes on
// appending.
void AddOperatorPause(HeadlessBackend& keys, int milliseconds = 5);
