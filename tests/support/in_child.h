// Runs a piece of the program in a forked child, so that a test can kill it
// part-way (through the file seam's hook) or let it end the process.
#pragma once

#include <functional>

// Runs body in a child with standard error sent to /dev/null and the
// program-end hook removed; answers its exit code, or 128 + the signal
// that ended it.
int InChild(const std::function<void()>& body);
