#include "cli/command.h"

namespace {

// The order of --help, and of the commands an option's mistake names.
constexpr const CommandEntry* kCommands[] = {
    &kCheckCommand, &kCatalogCommand, &kResizeCommand,   &kPurgeOfflineCommand,
    &kSortCommand,  &kImportCommand,  &kRenameLongCommand, &kListCommand,
    &kFindCommand,  &kFindTextCommand, &kTestCommand,    &kTossCommand,
    &kHistoryCommand, &kUndoCommand,  &kHelpCommand,     &kVersionCommand,
};

}  // namespace

std::span<const CommandEntry* const> CommandTable() { return kCommands; }

const CommandEntry* FindCommand(std::string_view name) {
  for (const CommandEntry* command : kCommands)
    if (name == command->name) return command;
  return nullptr;
}
