// The terminal backend: the 80x25 text buffer drawn on the terminal the
// program runs in (raw mode, our own ECMA-48 output and key decoding), and
// the terminal given back as it was found on every way out, signals and
// crashes included.
#pragma once

#include <string>

#include "platform/terminal/backend.h"

// Puts the terminal on in_fd/out_fd in raw mode and returns the backend,
// or nullptr (with *error set, nothing sent) when in_fd is not a terminal
// or TERM names no terminal that can place the cursor.
Backend* StartTerminalBackend(int in_fd, int out_fd, std::string* error);

// While the terminal is too small and only the size message shows, ESC, Q,
// CTRL-C and ALT-X end the program (EndProgram(0)), unless `unsaved` (when
// set) answers true: then they are refused with the bell, and the message
// says that a listing has changes to save.
void SetUnsavedWorkCheck(bool (*unsaved)());

// Whether the mouse modes are asked for: ORVANTO_MOUSE=0 never, any other
// value always; unset, everywhere but in GNU screen, which holds a lone ESC
// back while they are on.
bool MouseWanted();
