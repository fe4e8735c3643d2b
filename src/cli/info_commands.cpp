// The commands that tell about the program itself: --help, made from the
// command and option tables, and --version.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/options.h"
#include "listing/entry_description.h"
#include "platform/cp437.h"
#include "services/archive_description.h"
#include "platform/visible_text.h"

#ifndef ORVANTO_VERSION
#define ORVANTO_VERSION "unknown"
#endif

namespace {

// Where the help lines of a row start.
constexpr std::size_t kHelpColumn = 29;

// A row of --help: the left column, then the help lines one under another.
void AddRow(std::string& text, const std::string& left, std::string_view help) {
  std::string row = "  " + left;
  row.append(row.size() < kHelpColumn ? kHelpColumn - row.size() : 2, ' ');
  for (std::size_t start = 0;;) {
    const std::size_t end = help.find('\n', start);
    row.append(help.substr(start, end - start));
    row += '\n';
    if (end == std::string_view::npos) break;
    row.append(kHelpColumn, ' ');
    start = end + 1;
  }
  text += row;
}

std::string OptionWithArgument(const OptionEntry& option) {
  return option.argument != nullptr ? std::string(option.name) + " " + option.argument
                                    : std::string(option.name);
}

int ShowHelp(const Options&, const AreaChoice&) {
  std::fputs(UsageText().c_str(), stdout);
  return 0;
}

int ShowVersion(const Options&, const AreaChoice&) {
  std::printf("orvanto %s (the screens of ORVANTO v%s)\n", ORVANTO_VERSION, ORVANTO_DOS_VERSION);
  // Catalogued archives are described only where the reader is found.
  if (DescribeProgram().empty())
    std::printf("archive reader: none found (entries get \"%s\")\n", kNoDescriptionText);
  else
    std::printf("archive reader: %s\n",
                VisibleText(DescribeProgram(), TextOrigin::kHost, LocaleIsUtf8()).c_str());
  // Which formats it reads: libarchive's, and with lsar and unar also ARJ,
  // ARC, PAK and ZOO.
  if (const std::string readers = ArchiveReadersText(); !readers.empty())
    std::printf("archive formats: %s\n", VisibleText(readers, TextOrigin::kHost, LocaleIsUtf8()).c_str());
  return 0;
}

}  // namespace

const CommandEntry kHelpCommand = {"--help", "", "show this text", kTakesNothing, ShowHelp};
const CommandEntry kVersionCommand = {"--version", "", "show the version", kTakesNothing,
                                      ShowVersion};

std::string UsageText() {
  // The options any command takes go before it, those of some commands
  // after it.
  std::string before, after;
  for (const OptionEntry& option : OptionTable()) {
    if (option.with == kTakesNothing)
      before += "[" + OptionWithArgument(option) + "] ";
    else
      after += " [" + OptionWithArgument(option) + "]";
  }
  std::string text = "Usage: orvanto [/S]\n       orvanto " + before + "COMMAND" + after;
  text +=
      " [AREA...|all]\n"
      "\n"
      "Without a command ORVANTO starts its screens on the host directory it is\n"
      "started in; \"/S\" sorts every area's listing and ends.\n"
      "\n"
      "Commands (an AREA is its number as the area list shows it; all areas when\n"
      "none is named or \"all\" is given):\n";
  for (const CommandEntry* command : CommandTable())
    AddRow(text,
           *command->usage ? std::string(command->name) + " " + command->usage : command->name,
           command->help);
  text += "\nOptions:\n";
  for (const OptionEntry& option : OptionTable())
    AddRow(text, OptionWithArgument(option), option.help);
  text +=
      "\n"
      "Environment: ORVANTO_DRIVE_<L>=DIR maps DOS drive L (it wins over a DOSBox\n"
      "mount), ESCDELAY=<ms> the wait that tells a lone ESC from a key sequence.\n"
      "\n"
      "Exit status: 0 done (nothing found), 1 something found or left undone (an\n"
      "area whose directory cannot be reached among them), 2 a mistake on the\n"
      "command line or a board none of whose areas can be reached, otherwise the\n"
      "DOS error code of a failed file operation (2, 3, 5, 100, 101, 203).\n";
  return text;
}
