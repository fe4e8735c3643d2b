#include "platform/runtime_stop.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/cp437.h"
#include "platform/visible_text.h"

namespace {

ProgramEndHook g_hook = nullptr;
TerminalRestore g_restore;

void GiveBackTerminal() {
  if (g_restore.give_back) g_restore.give_back();
}

[[noreturn]] void OutOfMemory() {
  // No allocation may happen here: the report is built on the stack.
  RunTimeStop(dos_error::kOutOfMemory, "out of memory");
}

}  // namespace

void SetProgramEndHook(ProgramEndHook hook) { g_hook = hook; }

void SetTerminalRestore(TerminalRestore restore) { g_restore = restore; }

void EndProgram(int code, std::string_view report) {
  if (g_hook) g_hook(code, std::string(report));
  GiveBackTerminal();
  std::fflush(stdout);
  if (!report.empty()) {
    std::string shown;
    bool utf8 = LocaleIsUtf8();
    std::size_t start = 0;
    while (start < report.size()) {
      std::size_t end = report.find('\n', start);
      if (end == std::string_view::npos) end = report.size();
      shown += VisibleText(report.substr(start, end - start), TextOrigin::kDos, utf8) + "\n";
      start = end + 1;
    }
    std::fputs(shown.c_str(), stderr);
    std::fflush(stderr);
  }
  std::exit(code);
}

void RunTimeStop(DosCode code, std::string_view what, std::string_view dos_path,
                 std::string_view host_path) {
  // Built on the stack: the out-of-memory stop comes here too. The paths
  // come from the host's files and are shown with their control bytes made
  // visible; the bracket stays even when a path had to be cut.
  char line[1024];
  const std::size_t room = sizeof line - 2;  // ")" and the terminating zero
  const bool utf8 = LocaleIsUtf8();
  std::size_t n =
      static_cast<std::size_t>(std::snprintf(line, room, "Runtime error %d: ", code.value));
  n += WriteVisibleText(what, TextOrigin::kDos, utf8, line + n, room - n);
  if (!dos_path.empty() && n + 1 < room) {
    line[n++] = ' ';
    n += WriteVisibleText(dos_path, TextOrigin::kDos, utf8, line + n, room - n);
  }
  if (!host_path.empty() && n + 2 < room) {
    line[n++] = ' ';
    line[n++] = '(';
    n += WriteVisibleText(host_path, TextOrigin::kHost, utf8, line + n, room - n);
    line[n++] = ')';
  }
  line[n] = '\0';
  if (g_hook) g_hook(ExitStatus(code), std::string(line, n));
  GiveBackTerminal();
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  // The code is a DOS error number and always fits an exit status.
  _exit(ExitStatus(code) & 0xFF);
}

void InstallOutOfMemoryStop() { std::set_new_handler(OutOfMemory); }
