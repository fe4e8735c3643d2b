// The bash completion made from the command table, run by bash itself: the
// commands, the options each command takes, and the forms of --format.
#include "cli/bash_completion.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"

namespace {

// What completing the last of the words offers, one word a line, as bash
// runs the script.
std::string Completed(const std::string& script_path, const std::vector<std::string>& words) {
  std::string array;
  for (const std::string& w : words) array += " '" + w + "'";
  const std::string command = "bash --norc --noprofile -c 'source " + script_path +
                              "; COMP_WORDS=(" + array.substr(1) + "); COMP_CWORD=" +
                              std::to_string(words.size() - 1) +
                              "; _orvanto; for w in \"${COMPREPLY[@]}\"; do echo \"$w\"; done' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

class BashCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
    char name[] = "/tmp/orvanto-completion-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
    std::ofstream(path) << BashCompletionScript();
  }
  void TearDown() override {
    if (!path.empty()) unlink(path.c_str());
  }
  std::string path;
};

TEST_F(BashCompletion, OffersTheCommandsAndTheOptionsEachTakes) {
  struct Case {
    std::vector<std::string> words;
    const char* offered;
  } cases[] = {
      {{"orvanto", "--ch"}, "--check\n"},
      {{"orvanto", "--f"}, "--find\n--find-text\n"},
      {{"orvanto", "/"}, "/S\n"},
      {{"orvanto", "--list", "--f"}, "--format\n"},
      {{"orvanto", "--list", "--ex"}, "--except\n"},
      {{"orvanto", "--check", "--dr"}, ""},  // --check writes nothing
      {{"orvanto", "--sort", "--dr"}, "--dry-run\n"},
      {{"orvanto", "--list", "--format", ""}, "text\nutf8\njson\n"},
      {{"orvanto", "--test", "--scan-cmd", ""}, ""},
      {{"orvanto", "--test", "a"}, "all\n"},
      {{"orvanto", "--import", "LIST", "--dia"}, "--dialect\n"},
      {{"orvanto", "--rename-long", "--dr"}, "--dry-run\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Completed(path, c.words), c.offered) << testing::PrintToString(c.words);
}

TEST_F(BashCompletion, EveryCommandAndOptionOfTheTableIsOffered) {
  const std::string first = Completed(path, {"orvanto", ""});
  for (const CommandEntry* command : CommandTable())
    EXPECT_NE(first.find(std::string(command->name) + "\n"), std::string::npos) << command->name;
  std::string every;
  // After a command's own argument, where it takes one.
  for (const CommandEntry* command : CommandTable())
    every += command->Takes(kTakesPattern) ? Completed(path, {"orvanto", command->name, "X", "--"})
                                           : Completed(path, {"orvanto", command->name, "--"});
  for (const OptionEntry& option : OptionTable())
    EXPECT_NE(every.find(std::string(option.name) + "\n"), std::string::npos) << option.name;
}

}  // namespace
