#include "support/nonregular_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

void MakeFifo(const std::string& host_path) {
  ASSERT_EQ(mkfifo(host_path.c_str(), 0666), 0) << host_path << ": " << std::strerror(errno);
}

void MakeSymlink(const std::string& host_path, const std::string& target) {
  ASSERT_EQ(symlink(target.c_str(), host_path.c_str()), 0) << host_path << ": " << std::strerror(errno);
}

void MakeSocket(const std::string& host_path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(host_path.size(), sizeof address.sun_path) << host_path;
  std::memcpy(address.sun_path, host_path.c_str(), host_path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ASSERT_EQ(listen(fd, 1), 0);
  // The socket file stays when the descriptor closes; nothing must listen.
  close(fd);
}
