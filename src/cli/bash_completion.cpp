#include "cli/bash_completion.h"

#include <cstring>

#include "cli/command.h"
#include "cli/options.h"

namespace {

// The words after a command: the options it takes, "all" where it takes
// areas. Without a command: the commands, "/S" and the options that go
// with any command.
std::string WordsFor(const CommandEntry* command) {
  std::string words;
  auto add = [&](const std::string& word) { words += (words.empty() ? "" : " ") + word; };
  if (command == nullptr) {
    add("/S");
    for (const CommandEntry* c : CommandTable()) add(c->name);
  }
  for (const OptionEntry& option : OptionTable())
    if (option.with == kTakesNothing || (command != nullptr && command->Takes(option.with)))
      add(option.name);
  if (command != nullptr && command->Takes(kTakesAreas)) add("all");
  return words;
}

}  // namespace

std::string BashCompletionScript() {
  std::string files, forms, quiet, commands;
  auto add = [](std::string& list, const std::string& word) {
    list += (list.empty() ? "" : "|") + word;
  };
  for (const OptionEntry& option : OptionTable()) {
    if (option.argument == nullptr) continue;
    if (std::strcmp(option.argument, "FILE") == 0)
      add(files, option.name);
    else if (std::strcmp(option.argument, "FORM") == 0)
      add(forms, option.name);
    else if (std::strcmp(option.argument, "AREA...") != 0)
      add(quiet, option.name);
  }
  for (const CommandEntry* command : CommandTable()) {
    add(commands, command->name);
    // A command's own argument: a file name is completed, a pattern is not.
    if (command->Takes(kTakesPattern))
      add(std::strncmp(command->usage, "FILE ", 5) == 0 ? files : quiet, command->name);
  }
  std::string script =
      "# bash completion for orvanto, made from its command table.\n"
      "_orvanto()\n"
      "{\n"
      "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "    case $prev in\n";
  if (!files.empty())
    script += "        " + files + ")\n            COMPREPLY=($(compgen -f -- \"$cur\"))\n            return ;;\n";
  if (!forms.empty())
    script += "        " + forms + ")\n            COMPREPLY=($(compgen -W \"text utf8 json\" -- \"$cur\"))\n            return ;;\n";
  if (!quiet.empty()) script += "        " + quiet + ")\n            return ;;\n";
  script +=
      "    esac\n"
      "    local command= word\n"
      "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
      "        case $word in\n"
      "            " + commands + ") command=$word ;;\n"
      "        esac\n"
      "    done\n"
      "    local words\n"
      "    case $command in\n"
      "        '') words='" + WordsFor(nullptr) + "' ;;\n";
  for (const CommandEntry* command : CommandTable())
    script += "        " + std::string(command->name) + ") words='" + WordsFor(command) + "' ;;\n";
  script +=
      "    esac\n"
      "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
      "}\n"
      "complete -F _orvanto orvanto\n";
  return script;
}
