// How the program ends: EndProgram for orderly ends, RunTimeStop for an
// unchecked file failure or exhausted memory. Both give the terminal back
// first, through what the terminal registered when it took the screen, so
// that the rooms below it can stop the program without knowing it. Tests
// may install a hook that is told instead and must not return.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_codes.h"

// Restores the terminal and exits with the code. A report (DOS text, one
// or more lines each ended by '\n') goes to standard error first, below the
// last frame, with its control bytes made visible.
[[noreturn]] void EndProgram(int code, std::string_view report = {});

// Restores the terminal, prints "Runtime error <code>: <what> <dos_path>
// (<host_path>)" (the parts in brackets only when given; control bytes of
// the paths made visible, see visible_text.h) and exits with the code.
[[noreturn]] void RunTimeStop(DosCode code, std::string_view what, std::string_view dos_path = {},
                              std::string_view host_path = {});

// Installs the out-of-memory handler (run-time stop 203).
void InstallOutOfMemoryStop();

// For tests: called with the exit code and the report (the stop's line as
// shown, or EndProgram's report as given) in place of exiting. The hook
// must throw or exit.
using ProgramEndHook = void (*)(int code, const std::string& report);
void SetProgramEndHook(ProgramEndHook hook);

// What the display registers while it has the screen: give_back restores
// the terminal (safe to call more than once) and leaves its cursor on a
// fresh line below the last frame, where a report then goes. Null: nothing
// to give back.
struct TerminalRestore {
  void (*give_back)() = nullptr;
};
void SetTerminalRestore(TerminalRestore restore);
