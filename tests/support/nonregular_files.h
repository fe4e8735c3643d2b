// Host files that are not regular files, for the tests that prove no open
// of one can hang or be taken for data: a FIFO, a symbolic link to a
// device, a listening Unix socket. Each takes a host path.
#pragma once

#include <string>

// A FIFO nobody writes to: reading it would wait for ever.
void MakeFifo(const std::string& host_path);
// A symbolic link to target (for example "/dev/zero", which never ends).
void MakeSymlink(const std::string& host_path, const std::string& target);
// A Unix socket file (bound once, then closed: the file stays).
void MakeSocket(const std::string& host_path);
