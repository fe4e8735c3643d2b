// The host appending uploads while ORVANTO rewrites listings: a child
// process that opens a listing, appends one entry line and closes it, once
// a millisecond for each of three listings, while the rewrites run; then
// the check that every line it wrote is in its listing exactly once.
#pragma once

#include <functional>
#include <string>
#include <vector>

class HostBuilder;

struct AppendRaceResult {
  int written = 0;  // lines the writer appended
  int missing = 0;  // of them, not found exactly once afterwards
  std::string first_missing;
};

// Runs body while the writer appends to the listings (host paths).
AppendRaceResult RaceAppends(const std::vector<std::string>& listings,
                             const std::function<void()>& body);

// The batch sort of all areas over `areas` areas (drive C mapped, the host
// entered), three of them appended to while it runs.
AppendRaceResult BatchSortRace(HostBuilder& host, int areas);

// `saves` interactive saves in turn over three areas, each opened with
// LoadListing, changed, and saved a few milliseconds later, while all
// three are appended to.
AppendRaceResult SaveRace(HostBuilder& host, int saves);
