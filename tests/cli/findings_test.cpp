// The kinds of findings as one table, and the README's and the manual's
// lists of them held against it.
#include "cli/findings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadSourceFile(const std::string& name) {
  std::ifstream in(std::string(ORVANTO_SOURCE_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A kind as roff writes it: "not\-dos\-name".
std::string Roff(std::string name) {
  for (std::size_t at = name.find('-'); at != std::string::npos; at = name.find('-', at + 2))
    name.insert(at, "\\");
  return name;
}

std::set<std::string> KindsBy(unsigned by) {
  std::set<std::string> kinds;
  for (const FindingKind* kind : FindingKinds())
    if (kind->by & by) kinds.insert(kind->name);
  return kinds;
}

// The names of a roff list of kinds: each ".TP" followed by ".B name", from
// the line that opens the list to its ".RE".
std::set<std::string> ManPageList(const std::string& page, const std::string& opening) {
  std::set<std::string> kinds;
  std::size_t at = page.find(opening);
  if (at == std::string::npos) return kinds;
  const std::size_t end = page.find("\n.RE", at);
  for (std::size_t tp = page.find("\n.TP\n.B ", at); tp < end; tp = page.find("\n.TP\n.B ", tp + 1)) {
    const std::size_t name = tp + 8;
    std::string roff = page.substr(name, page.find('\n', name) - name);
    std::string plain;
    for (char c : roff)
      if (c != '\\') plain += c;
    kinds.insert(plain);
  }
  return kinds;
}

}  // namespace

TEST(Findings, EveryKindHasItsOwnNameAndACommand) {
  std::set<std::string> names;
  for (const FindingKind* kind : FindingKinds()) {
    EXPECT_TRUE(names.insert(kind->name).second) << kind->name;
    EXPECT_NE(kind->by, 0u) << kind->name;
    EXPECT_EQ(FindFindingKind(kind->name), kind);
  }
  EXPECT_EQ(FindFindingKind("no-such-kind"), nullptr);
}

TEST(Findings, TheManualListsExactlyEachCommandsKinds) {
  const std::string page = ReadSourceFile("doc/orvanto.1");
  EXPECT_EQ(ManPageList(page, "The kinds are:"), KindsBy(kByCheck));
  // The scanner's two are told under --scan-cmd.
  std::set<std::string> test_kinds = ManPageList(page, "The kinds:");
  for (const char* scan : {"scan-failed", "scan-error"})
    if (page.find(Roff(scan)) != std::string::npos) test_kinds.insert(scan);
  EXPECT_EQ(test_kinds, KindsBy(kByTest));
}

TEST(Findings, TheReadmeTableIsTheTable) {
  const std::string readme = ReadSourceFile("README.md");
  std::set<std::string> check, test;
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const std::size_t name_end = line.find('`', 3);
    const std::string name = line.substr(3, name_end - 3);
    const std::size_t from = line.find('|', name_end);
    const std::string commands = line.substr(from, line.find('|', from + 1) - from);
    if (!FindFindingKind(name)) continue;
    if (commands.find("`--check`") != std::string::npos) check.insert(name);
    if (commands.find("`--test`") != std::string::npos) test.insert(name);
  }
  EXPECT_EQ(check, KindsBy(kByCheck));
  EXPECT_EQ(test, KindsBy(kByTest));
  // Every row names a kind of the table.
  std::size_t rows = 0;
  std::istringstream again(readme);
  for (std::string line; std::getline(again, line);)
    if (line.rfind("| `", 0) == 0 && line.find("` | `--") != std::string::npos) {
      ++rows;
      EXPECT_NE(FindFindingKind(line.substr(3, line.find('`', 3) - 3)), nullptr) << line;
    }
  EXPECT_EQ(rows, FindingKinds().size());
}
