// How the program ends: EndProgram for orderly ends, RunTimeStop for an
// unchecked file failure or exhausted memory. Both give the terminal back
// first. Tests may install a hook that is told instead and must not return.
#pragma once

#include <string>
#include <string_view>

// DOS run-time error codes the program reports.
namespace dos_error {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotSameDevice = 17;
constexpr int kReadPastEnd = 100;
constexpr int kWriteFailure = 101;
constexpr int kOutOfMemory = 203;
}  // namespace dos_error

// Restores the terminal and exits with the code.
[[noreturn]] void EndProgram(int code);

// Restores the terminal, prints "Runtime error <code>: <what> <dos_path>
// (<host_path>)" (the parts in brackets only when given) and exits with code.
[[noreturn]] void RunTimeStop(int code, std::string_view what, std::string_view dos_path = {},
                              std::string_view host_path = {});

// Installs the out-of-memory handler (run-time stop 203).
void InstallOutOfMemoryStop();

// For tests: called with the exit code and the report line (empty for an
// orderly end) in place of exiting. The hook must throw or exit.
using ProgramEndHook = void (*)(int code, const std::string& report);
void SetProgramEndHook(ProgramEndHook hook);
