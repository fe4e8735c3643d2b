#include "platform/runtime_stop.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/backend.h"

namespace {

ProgramEndHook g_hook = nullptr;

void GiveBackTerminal() {
  if (Backend* backend = ActiveBackend()) backend->Shutdown();
}

// The last frame stays on the terminal; the report goes on the row below it.
void MoveBelowTheScreen() {
  Backend* backend = ActiveBackend();
  if (backend && backend->OnTerminal() && isatty(STDERR_FILENO)) {
    static const char kBelow[] = "\x1b[25;1H\r\n";
    ssize_t ignored = write(STDERR_FILENO, kBelow, sizeof kBelow - 1);
    (void)ignored;
  }
}

[[noreturn]] void OutOfMemory() {
  // No allocation may happen here: the report is built on the stack.
  RunTimeStop(dos_error::kOutOfMemory, "out of memory");
}

}  // namespace

void SetProgramEndHook(ProgramEndHook hook) { g_hook = hook; }

void EndProgram(int code) {
  if (g_hook) g_hook(code, std::string());
  GiveBackTerminal();
  std::fflush(stdout);
  std::exit(code);
}

void RunTimeStop(int code, std::string_view what, std::string_view dos_path,
                 std::string_view host_path) {
  char line[1024];
  int n = std::snprintf(line, sizeof line, "Runtime error %d: %.*s", code,
                        static_cast<int>(what.size()), what.data());
  if (!dos_path.empty() && n < static_cast<int>(sizeof line))
    n += std::snprintf(line + n, sizeof line - n, " %.*s", static_cast<int>(dos_path.size()),
                       dos_path.data());
  if (!host_path.empty() && n < static_cast<int>(sizeof line))
    n += std::snprintf(line + n, sizeof line - n, " (%.*s)", static_cast<int>(host_path.size()),
                       host_path.data());
  if (g_hook) g_hook(code, std::string(line));
  GiveBackTerminal();
  MoveBelowTheScreen();
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  // The code is a DOS error number and always fits an exit status.
  _exit(code & 0xFF);
}

void InstallOutOfMemoryStop() { std::set_new_handler(OutOfMemory); }
