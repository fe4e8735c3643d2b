// The command table drives both the parsing and --help: every command and
// option has its row in --help and in the manual page, and takes exactly
// what its row says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"

namespace {

// A name as the manual page's roff source spells it ("\-\-check").
std::string RoffName(const std::string& name) {
  // Each hyphen gains a backslash and all other characters are copied, so "--dry-run" becomes
  // "\-\-dry\-run". Searching the roff source for the plain name would not match that spelling.
  std::string roff;
  // Both arms are built as std::string so that the conditional has one type to append.
  for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

// The row of --help that starts with `left`: its first help line is
// `first`, from the help column on.
void ExpectRow(const std::string& help, const std::string& left, const std::string& first) {
  // The leading newline ties the match to the start of a line, and the newline added after `first`
  // ties it to the end, so a name inside running text or a longer help line does not count as the
  // row.
  std::string row = "\n  " + left;
  // The width of 30 includes the leading newline. A `left` of 9 characters makes 12 with the
  // newline and indent, so 18 spaces follow; once the row has reached 30 by itself, two spaces
  // still keep the columns apart.
  row.append(row.size() < 30 ? 30 - row.size() : 2, ' ');
  EXPECT_NE(help.find(row + first + "\n"), std::string::npos) << left;
}

// `args` is taken by value because the program name is put in front and argv needs writable
// strings. The caller's list stays as it was and can be extended and parsed again.
bool Parses(std::vector<std::string> args, Options& options, std::string& error) {
  args.insert(args.begin(), "orvanto");
  std::vector<char*> argv;
  // The pointers are taken only after the insertion above, which can move the strings. They stay
  // valid through the call because `args` lives until the return.
  for (std::string& a : args) argv.push_back(a.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

}  // namespace

TEST(CommandTable, EveryCommandAndOptionHasItsRowInTheHelpAndTheManual) {
  std::ifstream in(std::string(ORVANTO_SOURCE_DIR) + "/doc/orvanto.1");
  ASSERT_TRUE(in);
  std::stringstream manual;
  manual << in.rdbuf();
  const std::string help = UsageText();
  // With an empty table the loop below would pass without checking a single command.
  ASSERT_FALSE(CommandTable().empty());
  for (const CommandEntry* command : CommandTable()) {
    const std::string help_text = command->help;
    // `usage` is dereferenced, so a command without an argument has an empty string there, not
    // null; the row then gets no trailing space. When the help has no newline, find() gives npos
    // and substr() keeps the whole text.
    ExpectRow(help, std::string(command->name) + (*command->usage ? " " : "") + command->usage,
              help_text.substr(0, help_text.find('\n')));
    EXPECT_NE(manual.str().find(RoffName(command->name)), std::string::npos) << command->name;
  }
  for (const OptionEntry& option : OptionTable()) {
    const std::string help_text = option.help;
    // Here a missing argument is a null pointer, unlike a command's `usage`, so the pointer itself
    // is tested.
    ExpectRow(
        help,
        std::string(option.name) + (option.argument ? std::string(" ") + option.argument : ""),
        help_text.substr(0, help_text.find('\n')));
    EXPECT_NE(manual.str().find(RoffName(option.name)), std::string::npos) << option.name;
  }
}

TEST(CommandTable, EachCommandTakesWhatItsRowSays) {
  // Each row pairs one extra argument with the flag that a command must have to accept it. Values
  // are joined with '=' so that each extra is a single argv element. Areas have two rows because
  // they can be given as a number or as "all".
  struct Extra {
    const char* argument;
    CommandTakes needs;
  } const extras[] = {{"2", kTakesAreas},
                      {"all", kTakesAreas},
                      {"--dry-run", kTakesDryRun},
                      {"--verbose", kTakesVerbose},
                      {"--format=json", kTakesFormat},
                      {"--new=7", kTakesListing},
                      {"--output=LIST.TXT", kTakesListing},
                      {"--content", kTakesContent}};
  for (const CommandEntry* command : CommandTable()) {
    // The same object goes through all the parses of one command, so each parse starts from
    // whatever the previous one left in it, even after a failure.
    Options options;
    std::string error;
    // A command of its own argument is given one; without it, it is a
    // mistake.
    std::vector<std::string> named = {command->name};
    if (command->Takes(kTakesPattern)) {
      EXPECT_FALSE(Parses(named, options, error)) << command->name;
      named.push_back("X*.ZIP");
    }
    // The command must parse by itself first, or a rejection in the loop below would say nothing
    // about the extra argument. A failure here ends the test, leaving later commands unchecked.
    ASSERT_TRUE(Parses(named, options, error)) << command->name << ": " << error;
    // This compares addresses: the parsed command has to be the table's own entry, not an equal
    // copy.
    EXPECT_EQ(options.command, command);
    if (command->Takes(kTakesPattern)) EXPECT_EQ(options.pattern, "X*.ZIP");
    for (const Extra& extra : extras) {
      // A fresh copy for each extra means they are tried one at a time, never in combination.
      std::vector<std::string> args = named;
      args.push_back(extra.argument);
      const bool parsed = Parses(args, options, error);
      // The check works both ways: "--new=7" must parse for a command with kTakesListing and must
      // fail for one without it.
      EXPECT_EQ(parsed, command->Takes(extra.needs))
          << command->name << " " << extra.argument << ": " << error;
      if (parsed) {
        EXPECT_EQ(options.command, command) << command->name;
      }
    }
  }
}

// The mistakes name the commands that take the option, from the table.
TEST(CommandTable, AMisplacedSwitchNamesTheCommandsThatTakeIt) {
  // The expected messages are written out in full, so giving another command --dry-run in the
  // table, or reordering the commands, means editing the text here too. Besides misplaced options,
  // the cases cover missing values, where "--find=" counts the same as "--find", and bad ones,
  // where "7d" is refused whole instead of being read as 7.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } const cases[] = {
      {{"--dry-run"},
       "option '--dry-run' goes with --catalog, --resize, --purge-offline, --sort, --import, "
       "--rename-long, --toss or --undo"},
      {{"--check", "--dry-run"},
       "option '--dry-run' goes with --catalog, --resize, --purge-offline, --sort, --import, "
       "--rename-long, --toss or --undo"},
      {{"--sort", "--force"}, "option '--force' goes with --resize or --purge-offline"},
      {{"--check", "--since", "2"}, "option '--since' goes with --history"},
      {{"--history", "--since", "0"}, "option '--since' takes a number of days from 1, not '0'"},
      {{"--undo"}, "option '--undo' needs ID"},
      {{"--version", "--verbose"},
       "option '--verbose' goes with --check, --catalog, --resize, --purge-offline, --sort, "
       "--import, --rename-long, --test or --toss"},
      {{"--dosbox-conf=", "--check"}, "option '--dosbox-conf' needs a file"},
      {{"--check", "--new", "7"}, "option '--new' goes with --list"},
      {{"--find", "*.ZIP", "--output=x"}, "option '--output' goes with --list"},
      {{"--sort", "--content"}, "option '--content' goes with --check"},
      {{"--check", "--no-cache"}, "option '--no-cache' goes with --check --content or --test"},
      {{"--check", "--format", "json"},
       "option '--format' goes with --list, --find or --find-text"},
      {{"--list", "--format", "xml"}, "option '--format' takes text, utf8 or json, not 'xml'"},
      {{"--list", "--new", "0"}, "option '--new' takes a number of days from 1, not '0'"},
      {{"--list", "--new=7d"}, "option '--new' takes a number of days from 1, not '7d'"},
      {{"--find"}, "option '--find' needs PATTERN"},
      {{"--find="}, "option '--find' needs PATTERN"},
      {{"--find-text"}, "option '--find-text' needs TEXT"},
      {{"--find", "A*", "--find-text", "x"},
       "options '--find' and '--find-text' cannot be given together"},
      {{"--toss"}, "option '--toss' needs INBOUND"},
      {{"--check", "--bad", "BAD"}, "option '--bad' goes with --toss"},
      {{"--toss", "in", "--hold-days", "7d"}, "option '--hold-days' takes a number of days, not '7d'"},
      {{"--toss", "in", "3"}, "unexpected argument '3'"},
      {{"--import"}, "option '--import' needs FILE"},
      {{"--catalog", "--replace-descriptions"},
       "option '--replace-descriptions' goes with --import"},
      {{"--import", "FILES.BBS", "1", "--dialect", "qbbs"},
       "option '--dialect' takes files-bbs, files-bbs-sized, descript-ion or sffiles-bbs, not "
       "'qbbs'"},
      {{"--import", "FILES.BBS", "1", "--encoding=latin1"},
       "option '--encoding' takes cp437 or utf-8, not 'latin1'"},
      {{"--import", "FILES.BBS", "1", "--dialect"}, "option '--dialect' needs a dialect"},
  };
  for (const Case& c : cases) {
    Options options;
    std::string error;
    // The label is only the first argument, which several cases share; the message compared next
    // tells them apart.
    EXPECT_FALSE(Parses(c.args, options, error)) << c.args[0];
    EXPECT_EQ(error, c.error) << c.args[0];
  }
}

// A command's own argument is taken whatever it looks like, or after '='.
TEST(CommandTable, ACommandsOwnArgumentIsTheOneAfterItsName) {
  // In the third case "--verbose" is the text to find, not a switch. In the fourth, "7" is the
  // text and not an area, "all" leaves the list of areas empty, and an option may come before the
  // command.
  struct Case {
    std::vector<std::string> args;
    const char* pattern;
    std::vector<int> areas;
  } const cases[] = {
      {{"--find", "*.ZIP", "2", "3"}, "*.ZIP", {2, 3}},
      {{"--find=PKZ*.*", "2"}, "PKZ*.*", {2}},
      {{"--find-text", "--verbose"}, "--verbose", {}},
      {{"--format", "json", "--find-text", "7", "all"}, "7", {}},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps the areas of one, such as 2 and 3, from showing up in the
    // next.
    Options options;
    std::string error;
    ASSERT_TRUE(Parses(c.args, options, error)) << c.args[0] << ": " << error;
    EXPECT_EQ(options.pattern, c.pattern) << c.args[0];
    // Comparing whole vectors checks the order and number of the areas as well as their values.
    EXPECT_EQ(options.areas, c.areas) << c.args[0];
  }
}
