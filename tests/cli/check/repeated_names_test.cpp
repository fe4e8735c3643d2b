// --check's names listed in more than one area, told from a filter of
// every name and the candidates it picks: the same findings, in the same
// places, as holding every name gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/host_builder.h"
#include "support/run_binary.h"

namespace {

// The duplicate findings of --check on the board, in the order printed.
std::string Duplicates(const std::string& out) {
  std::string found;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at + 1);
    if (line.find("\tduplicate\t") != std::string::npos) found += line;
    at = end + 1;
  }
  return found;
}

}  // namespace

TEST(RepeatedNames, EveryNameAnEarlierAreaListsIsFoundAndNoOther) {
  HostBuilder host;
  host.MapDrive('C');
  host.WriteNode("C:\\SF\\", "C:\\CD\\");
  // Four areas of 1,500 names each, most of them once on the board; some
  // in two or three areas, in another letter case, or twice in one area.
  const int kAreas = 4, kNames = 1500;
  std::vector<HostArea> areas;
  std::string want;
  std::map<std::string, int> first;  // upper-case name -> the first area
  for (int a = 1; a <= kAreas; ++a) {
    const std::string dir = "C:\\A" + std::to_string(a) + "\\";
    host.MakeDir(dir);
    areas.push_back({"Area " + std::to_string(a), dir});
    std::vector<std::string> entries;
    std::vector<std::string> names;
    for (int f = 0; f < kNames; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "U%d%05d.ZIP", a, f);
      names.push_back(name);
    }
    names.push_back("SHARED.ZIP");
    if (a % 2 == 0) names.push_back("EVEN.ARJ");
    if (a == 3) names.push_back("shared.zip");
    if (a == 2) names.push_back("TWICE.LZH"), names.push_back("TWICE.LZH");
    if (a == 4) names.push_back("U100007.ZIP");
    for (const std::string& name : names) {
      entries.push_back(EntryLine(name, 1, "01-01-96", "A file"));
      std::string upper = name;
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      auto [it, is_first] = first.emplace(upper, a);
      if (!is_first && it->second != a)
        want += std::to_string(a) + "\tduplicate\t" + name + "\talso in area " +
                std::to_string(it->second) + "\n";
    }
    host.WriteListing(dir + "SFFILES.BBS", {}, entries);
  }
  host.WriteAreas(areas);
  const BinaryOutcome o = RunBinary(ORVANTO_BINARY, host.root(), {"--check"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(Duplicates(o.out), want);
  EXPECT_NE(want.find("4\tduplicate\tU100007.ZIP\talso in area 1\n"), std::string::npos);
  EXPECT_NE(want.find("3\tduplicate\tshared.zip\talso in area 1\n"), std::string::npos);
}
